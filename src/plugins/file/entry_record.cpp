/*
 * Builds the dictionaries that describe entries and file systems to the page; "isFile" is derived
 * from isDirectory, so the two flags cannot contradict each other.
 */
#include "plugins/file/entry_record.h"

#include <utility>

namespace marlet {

Dictionary MLTEntryRecord::dictionary() const {
    return Dictionary{
        {"isFile", Value(!isDirectory)},
        {"isDirectory", Value(isDirectory)},
        {"name", Value(name)},
        {"fullPath", Value(fullPath)},
        {"filesystemName", Value(filesystemName)},
        {"nativeURL", Value(nativeURL)},
    };
}

Dictionary fileSystemRecord(const std::string& name, Dictionary root) {
    return Dictionary{{"name", Value(name)}, {"root", Value(std::move(root))}};
}

}  // namespace marlet
