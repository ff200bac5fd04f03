#include "platform/gtk/desktop_web_view_factory.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <system_error>

#include "foundation/bundle_fingerprint.h"
#include "platform/gtk/desktop_url_scheme_handler.h"
#include "platform/gtk/desktop_web_view.h"
#include "platform/page_console.h"
#include "platform/web_storage.h"

namespace marlet {

DesktopWebViewFactory::DesktopWebViewFactory(MainLoop& mainLoop, const SandboxFolders& folders,
                                             const UserDefaults& userDefaults,
                                             DesktopUrlSchemeHandler& schemes)
    : mainLoop_(mainLoop), folders_(folders), userDefaults_(userDefaults), schemes_(schemes) {}

DesktopWebViewFactory::~DesktopWebViewFactory() {
    for (auto& [key, entry] : contexts_) {
        g_object_unref(entry.second);
    }
}

WebKitWebContext* DesktopWebViewFactory::contextFor(const std::shared_ptr<WebProcessPool>& pool) {
    auto found = contexts_.find(pool.get());
    if (found != contexts_.end()) {
        return found->second.second;
    }
    const std::filesystem::path data =
        webDataFolder(folders_, storesWebDataForBackup(userDefaults_));
    const std::filesystem::path cache = folders_.library / "Caches" / "WebKit";
    // Before the network process can read a single answer from it. Only the HTTP cache's own
    // folder: the base cache folder also keeps the page's Cache API stores. (The application
    // delegate always names the folder; without it the cache is WebKit's to manage.)
    if (diskCacheDirectory_) {
        emptyCacheIfBundleChanged(*diskCacheDirectory_, folders_.bundle);
    }
    // The HTTP cache has a folder of its own only through a deprecated property; WebKit's other
    // caches stay under the base folder.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitWebsiteDataManager* manager =
        diskCacheDirectory_
            ? webkit_website_data_manager_new(
                  "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                  "disk-cache-directory", diskCacheDirectory_->c_str(), nullptr)
            : webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                              "base-cache-directory", cache.c_str(), nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager);
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    // Kept from run to run, as the phone's shared cookie storage keeps them (WebKit keeps them
    // in memory only unless told where), and in one place whatever the backup choice. A cookie
    // belongs to its host, not its port, so the pages' origin moving to another port keeps them.
    const std::filesystem::path cookieFile = folders_.library / "Cookies" / "Cookies.sqlite";
    std::error_code ignored;
    std::filesystem::create_directories(cookieFile.parent_path(), ignored);
    webkit_cookie_manager_set_persistent_storage(cookies, cookieFile.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    schemes_.installOn(context);
    contexts_.emplace(pool.get(), std::pair(pool, context));
    return context;
}

std::shared_ptr<WebView> DesktopWebViewFactory::makeWebView(const Rect& frame,
                                                            WebViewConfiguration configuration) {
    WebKitWebContext* context = contextFor(configuration.processPool);
    if (tools_.pageConsole) {
        configuration.userScripts.push_back(PageConsole::userScript());
        configuration.scriptMessageHandlers.emplace_back(
            PageConsole::kMessageName, std::make_shared<PageConsole>(tools_.pageFolder));
    }
    auto webView =
        std::make_shared<DesktopWebView>(mainLoop_, context, frame, std::move(configuration));
    if (tools_.inspector) {
        webView->enableInspector(tools_.showInspector);
    }
    last_ = webView;
    return webView;
}

std::shared_ptr<DesktopWebView> DesktopWebViewFactory::last() const {
    return last_.lock();
}

void DesktopWebViewFactory::removeCachedResponses() {
    for (auto& [key, entry] : contexts_) {
        // A time span of 0 clears entries of any age. The call does not wait for the clearing to
        // end, and no callback is given to report it.
        webkit_website_data_manager_clear(
            webkit_web_context_get_website_data_manager(entry.second),
            static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                                WEBKIT_WEBSITE_DATA_DISK_CACHE),
            0, nullptr, nullptr, nullptr);
    }
}

}  // namespace marlet
