/*
 * Serves a picture's bytes from an open descriptor that it owns and closes, next to facts recorded
 * at construction. Reads name their own offset, so they share no file position.
 */
#include "platform/gtk/desktop_photo_asset.h"

#include <errno.h>
#include <unistd.h>

#include <limits>

namespace marlet {

DesktopPhotoAsset::DesktopPhotoAsset(int fd, std::uint64_t size,
                                     std::optional<std::string> mimeType, std::string filename,
                                     std::chrono::system_clock::time_point date)
    : fd_(fd),
      size_(size),
      mimeType_(std::move(mimeType)),
      filename_(std::move(filename)),
      date_(date) {}

DesktopPhotoAsset::~DesktopPhotoAsset() {
    close(fd_);
}

std::size_t DesktopPhotoAsset::getBytes(std::uint8_t* buffer, std::uint64_t fromOffset,
                                        std::size_t length) const {
    std::size_t copied = 0;
    // pread may return less than asked, so it is repeated. At the end of the file or on an error
    // the count so far is returned: 64 bytes asked at offset 90 of a 100-byte file give 10.
    while (copied < length) {
        const std::uint64_t offset = fromOffset + copied;
        // A larger offset would turn negative in the cast below.
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            break;
        }
        const ssize_t got =
            pread(fd_, buffer + copied, length - copied, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        copied += static_cast<std::size_t>(got);
    }
    return copied;
}

}  // namespace marlet
