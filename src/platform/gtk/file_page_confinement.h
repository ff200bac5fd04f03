#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_descriptor.h"

namespace marlet {

// Which file URLs a page loaded from the application's files may read: only files beneath the
// application's folders (the bundle and the data container). A phone's sandbox bounds a file
// page this way; on the desktop nothing else would, and the page could read the whole user
// account. The URL's path is decoded and walked from each folder the way the kernel confines
// it (openat2 with RESOLVE_BENEATH), so neither ".." (plain or encoded), nor a symbolic link,
// nor an absolute path leads out. A file that does not exist beneath a folder is allowed: its
// load fails as any missing file's does. Used in the web process, for every request the page
// makes.
class FilePageConfinement {
  public:
    // Folders that cannot be opened are left out: their files are refused.
    explicit FilePageConfinement(const std::vector<std::filesystem::path>& folders);

    // Whether a request of the URL may go ahead: true for every URL that is not a file URL.
    bool allows(std::string_view url) const;

  private:
    struct Folder {
        std::string given;      // absolute, as named
        std::string canonical;  // every link resolved
        FileDescriptor directory;
    };

    bool allowsPath(const std::string& path) const;

    std::vector<Folder> folders_;
};

}  // namespace marlet
