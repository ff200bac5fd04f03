/*
 * Gives file systems a default positioned write, and guards their name and URL transformer with
 * one mutex so they can change while other threads read them.
 */
#include "plugins/file/file_system.h"

#include <utility>

namespace marlet {

MLTPluginResult MLTFileSystem::writeToFileAtURLAtPosition(const MLTFilesystemURL& localURL,
                                                          std::span<const std::uint8_t> withData,
                                                          std::uint64_t atPosition) {
    // With 10 bytes in the file, position 4 and 3 bytes of data, the cut leaves 4 and the append
    // ends at 7.
    truncateFileAtURL(localURL, atPosition);
    return writeToFileAtURL(localURL, withData, true);
}

std::string MLTFileSystem::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void MLTFileSystem::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

MLTFileSystem::UrlTransformer MLTFileSystem::urlTransformer() const {
    std::lock_guard lock(mutex_);
    return urlTransformer_;
}

void MLTFileSystem::setUrlTransformer(UrlTransformer transformer) {
    std::lock_guard lock(mutex_);
    urlTransformer_ = std::move(transformer);
}

Url MLTFileSystem::transformed(const Url& nativeURL) const {
    // Working on a copy releases the mutex before the call, so a transformer can use name()
    // without deadlock.
    UrlTransformer transformer = urlTransformer();
    return transformer ? transformer(nativeURL) : nativeURL;
}

}  // namespace marlet
