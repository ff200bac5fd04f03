/*
 * Decides which of two files or folders is newer, and from that whether a store is copied out or
 * back. Both questions run the same comparison with the arguments swapped, so equal dates answer
 * false both ways.
 */
#include "plugins/storage/backup_info.h"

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

bool MLTBackupInfo::item(const fs::path& item, const fs::path& isNewerThanItem) {
    std::error_code ec;
    if (fs::symlink_status(item, ec).type() == fs::file_type::not_found) {
        return false;
    }
    if (!fs::is_directory(item, ec) || !fs::is_directory(isNewerThanItem, ec)) {
        return file(item, isNewerThanItem);
    }
    fs::recursive_directory_iterator entries(item, ec);
    for (; !ec && entries != fs::recursive_directory_iterator(); entries.increment(ec)) {
        // For item /s and the entry /s/a/b this gives a/b, looked up under the second folder. The
        // first newer or unmatched entry ends the walk.
        const fs::path relative = entries->path().lexically_relative(item);
        if (file(item / relative, isNewerThanItem / relative)) {
            return true;
        }
    }
    return false;
}

bool MLTBackupInfo::file(const fs::path& file, const fs::path& isNewerThanFile) {
    const auto date = modificationDate(file);
    const auto otherDate = modificationDate(isNewerThanFile);
    if (!date) {
        return false;
    }
    return !otherDate || *date > *otherDate;
}

}  // namespace marlet
