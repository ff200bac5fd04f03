#pragma once

#include <cstdint>
#include <string>

namespace marlet {

// The application's shared cache of URL responses, used by the platform's URL loading (on the
// desktop, the web views' HTTP cache).
class UrlCache {
  public:
    virtual ~UrlCache() = default;

    // Replaces the shared cache with one of these capacities, in bytes, whose disk part is kept
    // in the folder diskPath of the application's Library/Caches.
    virtual void setSharedURLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                                   const std::string& diskPath) = 0;
    virtual void removeAllCachedResponses() = 0;
};

}  // namespace marlet
