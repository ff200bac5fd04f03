/*
 * Launch runs in two steps: the constructor sets up the shared URL cache, then the launch call
 * builds the window around a root view controller. A URL the application is asked to open goes out
 * through the notification center, so this class needs no knowledge of who handles it.
 */
#include "shell/app_delegate.h"

#include "bridge/framework_notifications.h"
#include "foundation/notification_center.h"
#include "platform/url_cache.h"
#include "platform/view_factory.h"
#include "platform/window.h"
#include "shell/view_controller.h"

namespace marlet {

MLTAppDelegate::MLTAppDelegate(const Platform& platform) : platform_(platform) {
    platform_.urlCache.setSharedURLCache(kURLCacheMemoryCapacity, kURLCacheDiskCapacity,
                                         kURLCacheDiskPath);
}

bool MLTAppDelegate::applicationDidFinishLaunchingWithOptions(const Dictionary& /*launchOptions*/) {
    window_ = platform_.views.makeWindow(platform_.views.mainScreenBounds());
    window_->setAutoresizesSubviews(true);
    // A controller set beforehand is kept; AppDelegate relies on this to put in its
    // MainViewController before calling here.
    if (!viewController_) {
        viewController_ = MLTViewController::init(platform_);
    }
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
    return true;
}

bool MLTAppDelegate::applicationOpenURL(const std::optional<Url>& url,
                                        const std::optional<std::string>& sourceApplication,
                                        const std::optional<Value>& annotation) {
    // Without a URL nothing is posted. The true returned below means that the URL was announced,
    // not that an observer handled it.
    if (!url) {
        return false;
    }
    Dictionary openURLData{{"url", url->absoluteString()}};
    if (sourceApplication) {
        openURLData.set("sourceApplication", *sourceApplication);
    }
    // A missing source application or annotation leaves its key out of the dictionary, so
    // observers must test for the key.
    if (annotation) {
        openURLData.set("annotation", *annotation);
    }
    NotificationCenter& center = platform_.notificationCenter;
    center.post(MLTPluginHandleOpenURLNotification, nullptr, Value(url->absoluteString()));
    center.post(MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr,
                Value(std::move(openURLData)));
    return true;
}

std::uint32_t MLTAppDelegate::applicationSupportedInterfaceOrientationsForWindow(
    const Window* /*window*/) {
    return kAllOrientations;
}

void MLTAppDelegate::applicationDidReceiveMemoryWarning() {
    platform_.urlCache.removeAllCachedResponses();
}

}  // namespace marlet
