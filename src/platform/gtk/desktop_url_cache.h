#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/url_cache.h"

namespace marlet {

class DesktopWebViewFactory;

// The shared URL cache on the desktop is the web views' HTTP cache: its disk part goes into the
// folder asked for, and it is emptied, in memory and on disk, when asked. WebKitGTK has no
// setting for the capacities (its cache model sizes the caches from the machine's memory and
// free disk space), so they are not applied.
class DesktopUrlCache final : public UrlCache {
  public:
    // caches: the application's Library/Caches.
    DesktopUrlCache(DesktopWebViewFactory& webViews, std::filesystem::path caches)
        : webViews_(webViews), caches_(std::move(caches)) {}

    void setSharedURLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                           const std::string& diskPath) override;
    void removeAllCachedResponses() override;

  private:
    DesktopWebViewFactory& webViews_;
    std::filesystem::path caches_;
};

}  // namespace marlet
