/*
 * Hands the shared cache's disk folder, resolved under the application's caches folder, and the
 * order to empty the cache on to the web view factory.
 */
#include "platform/gtk/desktop_url_cache.h"

#include "platform/gtk/desktop_web_view_factory.h"

namespace marlet {

void DesktopUrlCache::setSharedURLCache(std::uint64_t /*memoryCapacity*/,
                                        std::uint64_t /*diskCapacity*/,
                                        const std::string& diskPath) {
    webViews_.setDiskCacheDirectory(caches_ / diskPath);
}

void DesktopUrlCache::removeAllCachedResponses() {
    webViews_.removeCachedResponses();
}

}  // namespace marlet
