#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/url.h"
#include "platform/photo_library.h"

namespace marlet {

class BackgroundQueue;

// The desktop's photo library: the pictures (every file GdkPixbuf can read) directly inside
// one folder. Each picture's URL is made from a UUID of its file name, so it stays the same
// from run to run; adding and removing files changes the library at once. Lookups run on the
// background queue and answer there. Without a folder the library is empty.
class DesktopPhotoLibrary final : public PhotoLibrary {
  public:
    // A picture the folder holds, as a person would want to know it.
    struct Picture {
        std::string name;
        Url url;
        int width = 0;
        int height = 0;
        // GdkPixbuf's name of the format ("png", "jpeg").
        std::string format;
    };

    // Reading the pictures named in deniedNames is refused, as for pictures the user has not
    // allowed the application to see.
    DesktopPhotoLibrary(std::optional<std::filesystem::path> folder,
                        std::set<std::string, std::less<>> deniedNames,
                        BackgroundQueue& backgroundQueue);

    void assetForURL(const Url& url, ResultBlock resultBlock, FailureBlock failureBlock) override;

    // The pictures in the folder now, by name.
    std::vector<Picture> pictures() const;
    // The identifier of the picture with this file name.
    static std::string identifierForName(std::string_view name);

  private:
    struct Settings {
        std::optional<std::filesystem::path> folder;
        std::set<std::string, std::less<>> deniedNames;
    };

    // Runs on the background queue.
    static void lookUp(const Settings& settings, const std::string& id,
                       const ResultBlock& resultBlock, const FailureBlock& failureBlock);

    // Shared with the lookups under way.
    std::shared_ptr<const Settings> settings_;
    BackgroundQueue& backgroundQueue_;
};

}  // namespace marlet
