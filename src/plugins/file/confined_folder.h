#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_descriptor.h"

namespace marlet {

// A folder of the device that a local file system reaches, and only through descriptors: every
// path below it is resolved by the kernel, which refuses any "..", absolute symbolic link or
// link to elsewhere that would lead out (EXDEV). A read-only folder refuses every change
// (EROFS). Paths are relative to the folder, "" being the folder itself. Operations answer 0 or
// an errno value. The folder is opened afresh for each operation: the object keeps no state.
class ConfinedFolder {
  public:
    ConfinedFolder(std::filesystem::path folder, bool readOnly)
        : path_(std::move(folder)), readOnly_(readOnly) {}

    const std::filesystem::path& path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    // The entry at the path, open with the flags (a link at its end is followed, beneath).
    // Flags that may change the entry fail with EROFS in a read-only folder.
    int open(std::string_view relative, int flags, FileDescriptor& opened,
             unsigned mode = 0666) const;
    // The entry's facts, links followed beneath.
    int stat(std::string_view relative, struct stat& facts) const;

    // The folder that holds the entry (open as a path) and the entry's own name. The folder
    // itself has no parent here: EBUSY. In a read-only folder, EROFS when forWriting.
    int parent(std::string_view relative, bool forWriting, FileDescriptor& folder,
               std::string& name) const;

    // A new empty directory, or a new empty file; EEXIST when something is there.
    int makeDirectory(std::string_view relative) const;
    int makeFile(std::string_view relative) const;
    // A file, a link or an empty directory.
    int remove(std::string_view relative) const;
    // Anything, with everything inside; links are removed, never followed.
    int removeRecursively(std::string_view relative) const;

  private:
    int openFolder(FileDescriptor& folder) const;

    std::filesystem::path path_;
    bool readOnly_;
};

// The names in the directory open at fd (not as a path), without "." and "..", in the order the
// system gives them.
int readDirectoryNames(int fd, std::vector<std::string>& names);

// Removes the entry `name` of the folder open at `folder` with all it holds, following no link.
int removeTreeAt(int folder, const std::string& name);

}  // namespace marlet
