#pragma once

#include <string>

#include "foundation/value.h"

namespace marlet {

// How a file or directory is described to the page; every file system uses these keys.
struct MLTEntryRecord {
    bool isDirectory = false;
    // The last component of the full path.
    std::string name;
    // Inside the file system, from "/"; a directory's ends with "/".
    std::string fullPath;
    std::string filesystemName;
    // How the platform reaches the entry (file:// for local files), after the URL transformer.
    std::string nativeURL;

    // {"isFile", "isDirectory", "name", "fullPath", "filesystemName", "nativeURL"}
    Dictionary dictionary() const;
};

// How a file system is described to the page: {"name", "root": the root directory's entry}.
Dictionary fileSystemRecord(const std::string& name, Dictionary root);

}  // namespace marlet
