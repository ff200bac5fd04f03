#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/photo_library.h"
#include "platform/sim/sim_photo_asset.h"

namespace marlet {

class MainLoop;

// A photo library in memory. Lookups are answered in a later turn of the main loop, so a test
// pumps the loop to get them.
class SimPhotoLibrary final : public PhotoLibrary {
  public:
    explicit SimPhotoLibrary(MainLoop& mainLoop) : mainLoop_(mainLoop) {}

    void assetForURL(const Url& url, ResultBlock resultBlock, FailureBlock failureBlock) override;

    // Adds the picture under a new identifier; its URL, with the file name's extension.
    Url add(SimPhotoAsset::Picture picture);
    // The user has not allowed the application to read the item: lookups of it fail.
    void deny(const Url& url);
    int lookups() const;

  private:
    MainLoop& mainLoop_;
    mutable std::mutex mutex_;
    // By identifier.
    std::map<std::string, std::shared_ptr<const PhotoAsset>> assets_;
    std::set<std::string> denied_;
    int lookups_ = 0;
};

}  // namespace marlet
