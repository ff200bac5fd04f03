#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/photo_asset.h"

namespace marlet {

// A picture file of the desktop's photo library, read through a descriptor opened at lookup:
// a file replaced or removed meanwhile still reads as it was found.
class DesktopPhotoAsset final : public PhotoAsset {
  public:
    // Takes the open descriptor.
    DesktopPhotoAsset(int fd, std::uint64_t size, std::optional<std::string> mimeType,
                      std::string filename, std::chrono::system_clock::time_point date);
    ~DesktopPhotoAsset() override;
    DesktopPhotoAsset(const DesktopPhotoAsset&) = delete;
    DesktopPhotoAsset& operator=(const DesktopPhotoAsset&) = delete;

    std::uint64_t size() const override { return size_; }
    std::size_t getBytes(std::uint8_t* buffer, std::uint64_t fromOffset,
                         std::size_t length) const override;
    std::optional<std::string> mimeType() const override { return mimeType_; }
    std::string filename() const override { return filename_; }
    std::chrono::system_clock::time_point date() const override { return date_; }

  private:
    const int fd_;
    const std::uint64_t size_;
    const std::optional<std::string> mimeType_;
    const std::string filename_;
    const std::chrono::system_clock::time_point date_;
};

}  // namespace marlet
