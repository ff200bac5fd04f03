/*
 * Splits a URL into the name of the file system it points into and the path of the entry there,
 * and joins those two back into a URL. Construction derives both parts once through the static
 * functions, which work on a Url alone. After that the URL, the name and the full path are
 * independent values: changing one through its setter leaves the other two as they were. One mutex
 * in each object guards all three.
 */
#include "plugins/file/filesystem_url.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/json.h"
#include "foundation/utf8.h"

namespace marlet {
namespace {

constexpr std::string_view kScheme = "mltfile";
constexpr std::string_view kHost = "localhost";
constexpr std::string_view kAssetsLibraryScheme = "assets-library";
// "assets-library:/"
constexpr std::size_t kAssetsLibraryPrefixLength = kAssetsLibraryScheme.size() + 2;

// A file-system URL's decoded path, or none when the URL is not one. A path whose escapes do
// not decode to UTF-8 names no entry either.
std::optional<std::string_view> localPath(const Url& uri) {
    if (uri.scheme() != kScheme || uri.host() != kHost || !isValidUtf8(uri.path())) {
        return std::nullopt;
    }
    // The view points into the Url's own text, so it must not outlive uri.
    return std::string_view(uri.path());
}

}  // namespace

MLTFilesystemURL::MLTFilesystemURL(std::string_view string)
    : MLTFilesystemURL(Url::parse(string)) {}

MLTFilesystemURL::MLTFilesystemURL(std::optional<Url> url) {
    // The Url is moved into place last, since both derivations still read it.
    if (url) {
        fileSystemName_ = filesystemNameForLocalURI(*url);
        fullPath_ = fullPathForLocalURI(*url);
    }
    url_ = std::move(url);
}

// The mutex is not copied: the new object has its own, and only the source needs locking, as no
// other thread can see the copy yet.
MLTFilesystemURL::MLTFilesystemURL(const MLTFilesystemURL& other) {
    std::lock_guard lock(other.mutex_);
    url_ = other.url_;
    fileSystemName_ = other.fileSystemName_;
    fullPath_ = other.fullPath_;
}

MLTFilesystemURL& MLTFilesystemURL::operator=(const MLTFilesystemURL& other) {
    // Self-assignment must stop here, as locking one std::mutex twice is undefined. scoped_lock
    // takes both without deadlock, even when two threads assign a pair of objects to each other.
    if (this != &other) {
        std::scoped_lock lock(mutex_, other.mutex_);
        url_ = other.url_;
        fileSystemName_ = other.fileSystemName_;
        fullPath_ = other.fullPath_;
    }
    return *this;
}

std::optional<std::string> MLTFilesystemURL::filesystemNameForLocalURI(const Url& uri) {
    if (auto path = localPath(uri)) {
        // The first component is the leading "/"; repeated slashes count as one.
        std::size_t start = path->find_first_not_of('/');
        // start is 0 only for a path without a leading slash; npos means that there are slashes
        // alone or nothing.
        if (start == std::string_view::npos || start == 0) {
            return std::nullopt;
        }
        const std::size_t end = path->find('/', start);
        return std::string(path->substr(start, end == std::string_view::npos ? end : end - start));
    }
    if (uri.scheme() == kAssetsLibraryScheme) {
        return std::string(kAssetsLibraryScheme);
    }
    return std::nullopt;
}

std::optional<std::string> MLTFilesystemURL::fullPathForLocalURI(const Url& uri) {
    if (auto path = localPath(uri)) {
        std::string text(*path);
        if (const auto& query = uri.query()) {
            text += '?';
            text += *query;
        }
        // For the path "/docs/a/b.txt" and the query "x=1" the search from index 1 finds the slash
        // at 5, which gives "/a/b.txt?x=1".
        const std::size_t slash = text.size() > 1 ? text.find('/', 1) : std::string::npos;
        return slash == std::string::npos ? std::string() : text.substr(slash);
    }
    if (uri.scheme() == kAssetsLibraryScheme) {
        const std::string& text = uri.absoluteString();
        // Too short to hold a path: the empty path, rather than a failure.
        return text.size() > kAssetsLibraryPrefixLength ? text.substr(kAssetsLibraryPrefixLength)
                                                        : std::string();
    }
    return std::nullopt;
}

std::optional<Url> MLTFilesystemURL::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void MLTFilesystemURL::setUrl(std::optional<Url> url) {
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
}

std::optional<std::string> MLTFilesystemURL::fileSystemName() const {
    std::lock_guard lock(mutex_);
    return fileSystemName_;
}

void MLTFilesystemURL::setFileSystemName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    fileSystemName_ = std::move(name);
}

std::optional<std::string> MLTFilesystemURL::fullPath() const {
    std::lock_guard lock(mutex_);
    return fullPath_;
}

void MLTFilesystemURL::setFullPath(std::optional<std::string> fullPath) {
    std::lock_guard lock(mutex_);
    fullPath_ = std::move(fullPath);
}

std::string MLTFilesystemURL::absoluteURL() const {
    std::lock_guard lock(mutex_);
    return fmt::format("{}://{}/{}{}", kScheme, kHost, fileSystemName_.value_or(""),
                       fullPath_.value_or(""));
}

}  // namespace marlet
