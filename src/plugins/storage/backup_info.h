#pragma once

#include <filesystem>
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
    // anything below the first (as a path relative to it) is newer than its counterpart in the
    // second, or missing there. Otherwise the rule of file:isNewerThanFile:.
    static bool item(const std::filesystem::path& item,
                     const std::filesystem::path& isNewerThanItem);
    // file:isNewerThanFile: — by modification date (store_files.h): false when neither has
    // one, true when only the first has one, otherwise whether the first's is later.
    static bool file(const std::filesystem::path& file,
                     const std::filesystem::path& isNewerThanFile);
};

}  // namespace marlet
