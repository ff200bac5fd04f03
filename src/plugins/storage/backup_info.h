#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace marlet {

// One web store: where the web view uses it, where its copy lives, and its name for messages.
class MLTBackupInfo {
  public:
    std::filesystem::path original;
    std::filesystem::path backup;
    std::string label;

    // The original is newer than the copy.
    bool shouldBackup() const;
    // The copy is newer than the original.
    bool shouldRestore() const;

    // item:isNewerThanItem: — false when the first item does not exist. Two folders: true when
    // the first last changed later than the second (lastChange). Otherwise the rule of
    // file:isNewerThanFile:. Which items each holds does not decide it: a database the page
    // deleted after the last backup is missing from the live folder, which is still the newer.
    static bool item(const std::filesystem::path& item,
                     const std::filesystem::path& isNewerThanItem);
    // When anything in the folder last changed: the latest modification date (store_files.h)
    // of the folder and of everything below it (a folder's own date moves when an entry is
    // added or removed), a database's "-shm" index aside (reading changes it). None when the
    // folder cannot be dated.
    static std::optional<std::filesystem::file_time_type> lastChange(
        const std::filesystem::path& folder);
    // file:isNewerThanFile: — by modification date (store_files.h): false when neither has
    // one, true when only the first has one, otherwise whether the first's is later.
    static bool file(const std::filesystem::path& file,
                     const std::filesystem::path& isNewerThanFile);
};

}  // namespace marlet
