#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gtk/developer_tools.h"
#include "platform/sandbox_folders.h"
#include "platform/web_view.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace marlet {

class DesktopUrlSchemeHandler;
class DesktopWebView;
class MainLoop;
class UserDefaults;
class WebProcessPool;

// Makes WebKitGTK web views. Each process pool is one WebKit web context, so web views made with
// the same pool share their web processes; every context keeps the page's data (local storage,
// databases, cookies, accepted always) in the application's data container: in the web data
// folder that the user default "WebKitStoreWebDataForBackup" chooses when the context is made
// (web_storage.h), as the phone's web view does. Requests of custom schemes go to the URL
// scheme handler.
class DesktopWebViewFactory final : public WebViewFactory {
  public:
    DesktopWebViewFactory(MainLoop& mainLoop, const SandboxFolders& folders,
                          const UserDefaults& userDefaults, DesktopUrlSchemeHandler& schemes);
    ~DesktopWebViewFactory() override;
    DesktopWebViewFactory(const DesktopWebViewFactory&) = delete;
    DesktopWebViewFactory& operator=(const DesktopWebViewFactory&) = delete;

    std::shared_ptr<WebView> makeWebView(const Rect& frame,
                                         WebViewConfiguration configuration) override;

    // The last web view made that still exists, or none.
    std::shared_ptr<DesktopWebView> last() const;

    // Web views made from now on have these tools.
    void setDeveloperTools(const DeveloperTools& tools) { tools_ = tools; }
    const DeveloperTools& developerTools() const { return tools_; }

    // Web contexts made from now on keep their HTTP cache in this folder.
    void setDiskCacheDirectory(std::filesystem::path folder) {
        diskCacheDirectory_ = std::move(folder);
    }
    // Empties the HTTP caches, in memory and on disk, of every web context.
    void removeCachedResponses();

    // The web context of a process pool, made on first use; the factory keeps it.
    WebKitWebContext* contextFor(const std::shared_ptr<WebProcessPool>& pool);

  private:
    MainLoop& mainLoop_;
    SandboxFolders folders_;
    const UserDefaults& userDefaults_;
    std::optional<std::filesystem::path> diskCacheDirectory_;
    DesktopUrlSchemeHandler& schemes_;
    // Keyed by pool; the pool is kept so that its address is not reused.
    std::map<const WebProcessPool*, std::pair<std::shared_ptr<WebProcessPool>, WebKitWebContext*>>
        contexts_;
    std::weak_ptr<DesktopWebView> last_;
    DeveloperTools tools_;
};

}  // namespace marlet
