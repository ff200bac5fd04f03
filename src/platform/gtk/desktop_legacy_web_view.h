#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/legacy_web_view.h"
#include "platform/sandbox_folders.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace marlet {

class AlertPresenter;
class DesktopUIWebView;
class DesktopWebViewFactory;
class MainLoop;
class WebProcessPool;

// The desktop's legacy web view class: its web views (DesktopUIWebView) share one WebKit web
// context of their own, which keeps the page's data in the same folders as the modern web
// views'. Its built-in user agent is WebKitGTK's default; the registered "UserAgent" default
// is kept for the process.
//
// A page loaded from the application's files reads them as the phone's legacy web view lets it
// (XMLHttpRequest, fetch, modules, images for WebGL): WebKit's file access from file URLs is on,
// but only together with the module that confines it (file_page_confinement.h), which the
// context loads into its web processes; every request for a file outside the bundle and the
// data container fails there. Without the module, or when it does not prove that it runs in the
// web process (file_confinement_proof.h), the switch stays off and the page reads nothing but
// what a file page may always load (a line says so).
class DesktopLegacyWebView final : public LegacyWebView {
  public:
    DesktopLegacyWebView(MainLoop& mainLoop, AlertPresenter& alerts,
                         DesktopWebViewFactory& webViews, const SandboxFolders& folders);
    ~DesktopLegacyWebView() override;

    std::shared_ptr<UIWebView> makeWebView(const Rect& frame, FileURLPolicy fileURLPolicy) override;
    std::string builtInUserAgent() override;
    void registerUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::optional<std::string> registeredUserAgent() const override { return registered_; }

    // The last web view made that still exists, or none.
    std::shared_ptr<DesktopUIWebView> last() const { return last_.lock(); }

  private:
    // The context, made and confined on first use.
    WebKitWebContext* context();

    MainLoop& mainLoop_;
    AlertPresenter& alerts_;
    DesktopWebViewFactory& webViews_;
    SandboxFolders folders_;
    std::shared_ptr<WebProcessPool> processPool_;
    WebKitWebContext* context_ = nullptr;
    // Whether the context's web processes proved that they confine file pages to the
    // application's folders.
    bool confined_ = false;
    // The proof's blank page, until the first web view is made beside it in its process.
    WebKitWebView* provenView_ = nullptr;
    std::optional<std::string> registered_;
    std::weak_ptr<DesktopUIWebView> last_;
};

}  // namespace marlet
