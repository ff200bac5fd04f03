#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace marlet {

class PhotoAsset;

// The device's photo library. Items are named by assets-library URLs
// (photo_asset_url.h).
class PhotoLibrary {
  public:
    // The item, or null when no item has the URL.
    using ResultBlock = std::function<void(std::shared_ptr<const PhotoAsset> asset)>;
    // Access was refused (the user has not allowed the item) or failed: a description a person
    // reads.
    using FailureBlock = std::function<void(const std::string& error)>;

    // The failure of an item the user has not allowed the application to read.
    static constexpr std::string_view kUserDeniedAccess = "User denied access";

    virtual ~PhotoLibrary() = default;

    // Looks the item up and calls exactly one of the blocks, once, later (never inside the
    // call), on a thread of the platform's choosing. Thread-safe.
    virtual void assetForURL(const Url& url, ResultBlock resultBlock,
                             FailureBlock failureBlock) = 0;
};

}  // namespace marlet
