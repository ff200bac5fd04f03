/*
 * Keeps pictures by identifier and answers lookups through the main loop. add() and deny() change
 * the tables under the mutex; assetForURL() settles its outcome under the same mutex, then posts
 * one callback carrying it.
 */
#include "platform/sim/sim_photo_library.h"

#include <filesystem>

#include "foundation/main_loop.h"
#include "foundation/uuid.h"
#include "platform/photo_asset_url.h"

namespace marlet {

void SimPhotoLibrary::assetForURL(const Url& url, ResultBlock resultBlock,
                                  FailureBlock failureBlock) {
    std::shared_ptr<const PhotoAsset> asset;
    bool denied = false;
    {
        // The inner scope releases the lock before posting. The outcome is fixed here, so a deny()
        // made before the loop runs does not alter it.
        std::lock_guard lock(mutex_);
        ++lookups_;
        if (auto id = photoAssetId(url)) {
            denied = denied_.contains(*id);
            auto found = assets_.find(*id);
            asset = found != assets_.end() ? found->second : nullptr;
        }
    }
    mainLoop_.post([asset = std::move(asset), denied, resultBlock = std::move(resultBlock),
                    failureBlock = std::move(failureBlock)] {
        // Denial wins even if the picture exists; an unknown identifier, or a URL without one,
        // gives resultBlock null.
        if (denied) {
            failureBlock(std::string(kUserDeniedAccess));
        } else {
            resultBlock(asset);
        }
    });
}

Url SimPhotoLibrary::add(SimPhotoAsset::Picture picture) {
    const std::string id = Uuid::randomString();
    std::string extension = std::filesystem::path(picture.filename).extension().string();
    if (!extension.empty()) {
        // Drops the dot: "a.JPG" gives ".JPG", then "JPG".
        extension.erase(0, 1);
    }
    std::lock_guard lock(mutex_);
    assets_.emplace(id, std::make_shared<SimPhotoAsset>(std::move(picture)));
    return photoAssetUrl(id, extension);
}

void SimPhotoLibrary::deny(const Url& url) {
    if (auto id = photoAssetId(url)) {
        std::lock_guard lock(mutex_);
        denied_.insert(*id);
    }
}

int SimPhotoLibrary::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

}  // namespace marlet
