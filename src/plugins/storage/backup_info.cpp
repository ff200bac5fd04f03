#include "plugins/storage/backup_info.h"

#include <optional>
#include <system_error>

#include "foundation/store_files.h"

namespace marlet {

namespace fs = std::filesystem;

bool MLTBackupInfo::shouldBackup() const {
    return item(original, backup);
}

bool MLTBackupInfo::shouldRestore() const {
    return item(backup, original);
}

namespace {

using Date = std::optional<fs::file_time_type>;

bool isNewer(const Date& date, const Date& otherDate) {
    return date && (!otherDate || *date > *otherDate);
}

// A database's shared-memory index changes when the database is only read.
bool isDatabaseIndex(const fs::path& path) {
    return path.filename().string().ends_with("-shm");
}

}  // namespace

std::optional<fs::file_time_type> MLTBackupInfo::lastChange(const fs::path& folder) {
    Date latest = modificationDate(folder);
    std::error_code ec;
    fs::recursive_directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        if (isDatabaseIndex(entries->path())) {
            continue;
        }
        const Date date = modificationDate(entries->path());
        if (isNewer(date, latest)) {
            latest = date;
        }
    }
    return latest;
}

bool MLTBackupInfo::item(const fs::path& item, const fs::path& isNewerThanItem) {
    std::error_code ec;
    if (fs::symlink_status(item, ec).type() == fs::file_type::not_found) {
        return false;
    }
    if (!fs::is_directory(item, ec) || !fs::is_directory(isNewerThanItem, ec)) {
        return file(item, isNewerThanItem);
    }
    return isNewer(lastChange(item), lastChange(isNewerThanItem));
}

bool MLTBackupInfo::file(const fs::path& file, const fs::path& isNewerThanFile) {
    return isNewer(modificationDate(file), modificationDate(isNewerThanFile));
}

}  // namespace marlet
