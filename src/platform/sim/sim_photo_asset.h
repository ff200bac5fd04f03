/*
 * Serves a picture's bytes and details from one constant copy, with reads by offset and length so
 * a caller can fetch it in pieces.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/value.h"
#include "platform/photo_asset.h"

namespace marlet {

// A picture held in memory.
class SimPhotoAsset final : public PhotoAsset {
  public:
    struct Picture {
        std::string filename;
        Bytes bytes;
        std::optional<std::string> mimeType;
        std::chrono::system_clock::time_point date;
    };

    explicit SimPhotoAsset(Picture picture) : picture_(std::move(picture)) {}

    std::uint64_t size() const override { return picture_.bytes.size(); }
    std::size_t getBytes(std::uint8_t* buffer, std::uint64_t fromOffset,
                         std::size_t length) const override {
        // Also covers an empty picture, and keeps the subtraction below from wrapping around.
        if (fromOffset >= picture_.bytes.size()) {
            return 0;
        }
        // A read near the end is cut short: with 10 bytes, offset 8 and length 4, n is 2. The
        // buffer needs room for n bytes, at most length.
        const auto n = std::min<std::uint64_t>(length, picture_.bytes.size() - fromOffset);
        std::memcpy(buffer, picture_.bytes.data() + fromOffset, n);
        return static_cast<std::size_t>(n);
    }
    std::optional<std::string> mimeType() const override { return picture_.mimeType; }
    std::string filename() const override { return picture_.filename; }
    std::chrono::system_clock::time_point date() const override { return picture_.date; }

  private:
    const Picture picture_;
};

}  // namespace marlet
