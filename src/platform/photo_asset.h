#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace marlet {

// One item of the photo library: its default representation (the bytes of the picture as the
// library keeps it) and its date. Safe to use from any thread.
class PhotoAsset {
  public:
    virtual ~PhotoAsset() = default;

    // Length of the representation in bytes.
    virtual std::uint64_t size() const = 0;
    // Copies up to length bytes from the offset into the buffer; how many it copied (0 at or
    // past the end, and when the bytes cannot be read).
    virtual std::size_t getBytes(std::uint8_t* buffer, std::uint64_t fromOffset,
                                 std::size_t length) const = 0;
    // The representation's type as a MIME type; none when the platform cannot tell.
    virtual std::optional<std::string> mimeType() const = 0;
    // The item's file name ("IMG_0001.JPG").
    virtual std::string filename() const = 0;
    virtual std::chrono::system_clock::time_point date() const = 0;
};

}  // namespace marlet
