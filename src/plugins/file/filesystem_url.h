#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace marlet {

// A URL as the file service reads it: the file system it points into and the entry's path
// there. mltfile://localhost/NAME/PATH names the file system NAME (scheme and host compared
// exactly); any assets-library: URL names "assets-library"; other URLs name none. Made and read
// on any thread: each property is read and written whole, under the object's own lock.
class MLTFilesystemURL {
  public:
    // initWithString: text that is no URL gives an object with no URL, name or full path.
    explicit MLTFilesystemURL(std::string_view string);
    // initWithURL:
    explicit MLTFilesystemURL(std::optional<Url> url);
    MLTFilesystemURL(const MLTFilesystemURL& other);
    MLTFilesystemURL& operator=(const MLTFilesystemURL& other);

    static MLTFilesystemURL fileSystemURLWithString(std::string_view string) {
        return MLTFilesystemURL(string);
    }
    static MLTFilesystemURL fileSystemURLWithURL(const Url& url) { return MLTFilesystemURL(url); }

    // The second component of the decoded path of an mltfile://localhost URL ("/" counting as
    // the first), "assets-library" for that scheme, else none.
    static std::optional<std::string> filesystemNameForLocalURI(const Url& uri);
    // mltfile://localhost: the decoded path without its trailing slash, plus "?" and the query
    // as written, from the second "/" on (empty when there is none). assets-library: the text
    // after "assets-library:/". Else none.
    static std::optional<std::string> fullPathForLocalURI(const Url& uri);

    std::optional<Url> url() const;
    void setUrl(std::optional<Url> url);
    std::optional<std::string> fileSystemName() const;
    void setFileSystemName(std::optional<std::string> name);
    std::optional<std::string> fullPath() const;
    void setFullPath(std::optional<std::string> fullPath);

    // "mltfile://localhost/" + name + full path, as they are (no escaping).
    std::string absoluteURL() const;

  private:
    mutable std::mutex mutex_;
    std::optional<Url> url_;
    std::optional<std::string> fileSystemName_;
    std::optional<std::string> fullPath_;
};

}  // namespace marlet
