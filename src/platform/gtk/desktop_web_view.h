#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/desktop_view.h"
#include "platform/gtk/jsc_value_conversion.h"
#include "platform/gtk/web_view_snapshot.h"
#include "platform/web_view.h"
#include "platform/web_view_configuration.h"
#include "platform/web_view_delegates.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace marlet {

class DesktopScrollView;
class MainLoop;

// The web view on WebKitGTK. Its page scrolls in a DesktopScrollView, its only subview at
// first. Messages the page posts are taken out of WebKit's signal and handled in a turn of the
// main loop of their own; dialogs, navigations and loads go to the delegates as WebKit reports
// them.
//
// WebKitGTK does not say which frame a navigation is for: the navigation action's frame name
// is only the target of a new window, and a frame's load reaches "decide-policy" as the
// page's own does. A navigation counts as a load of the top-level document when it opens a
// new window, when this web view started it (loadRequest), or when the user's gesture started
// it; a script's load without a gesture may be a frame's, so its main document is unknown and
// it is never handed to another application.
//
// title() is "" for a loaded page without a title element (WebKitGTK reports none): none would
// read as web content that is gone, which WebKitGTK reports by its own signal.
//
// Configuration and settings without an equivalent in WebKitGTK, ignored here: inline media
// playback (media always plays inline on the desktop), incremental-rendering suppression, AirPlay,
// link previews and the keyboard's user-action rule (the desktop has no on-screen keyboard). A
// request's cache policy and time-out have no equivalent either: WebKit's own apply.
class DesktopWebView final : public DesktopView, public WebView {
  public:
    DesktopWebView(MainLoop& mainLoop, WebKitWebContext* context, const Rect& frame,
                   WebViewConfiguration configuration);
    ~DesktopWebView() override;

    View& view() override { return *this; }
    std::shared_ptr<View> scrollView() const override;
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override {
        navigationDelegate_ = std::move(delegate);
    }
    void setUIDelegate(std::weak_ptr<WebViewUIDelegate> delegate) override {
        uiDelegate_ = std::move(delegate);
    }
    void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                 const std::string& name) override;
    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    void evaluateJavaScript(const std::string& javaScriptString,
                            JavaScriptCompletion completionHandler) override;
    void reload() override;
    std::optional<Url> URL() const override;
    std::optional<std::string> title() const override;
    void setCustomUserAgent(const std::string& userAgent) override;
    // In CSS pixels, WebKit's unit for it.
    void setMinimumFontSize(double points) override;
    void setAllowsLinkPreview(bool /*allows*/) override {}
    void setAllowsBackForwardNavigationGestures(bool allows) override;
    void setKeyboardDisplayRequiresUserAction(bool /*required*/) override {}

    // Turns on WebKit's developer extras (the inspector, "Inspect Element"); with show, the
    // inspector opens in a window of its own, beside the device-sized one.
    void enableInspector(bool show);
    // Reloads the page and everything it uses, whatever the cache holds.
    void reloadFromOrigin();
    // Pages loaded from now on start with window.orientation at this angle (degrees the
    // interface is turned from portrait), as a phone's do.
    void setInterfaceAngle(int angle);

    // Writes a PNG of the visible page; done gets none, or why it failed, on the main thread.
    void snapshot(const std::filesystem::path& file, SnapshotDone done);

  private:
    struct Channel;

    void connectSignals();
    bool loadsTopLevelDocument(bool newWindow, WebKitNavigationAction* action,
                               std::string_view uri);
    void addScriptMessageHandlerWithReply(std::shared_ptr<ScriptMessageHandlerWithReply> handler,
                                          const std::string& name);
    // Hands a message to the channel's handler; with a reply, to its answering handler.
    void receive(const Channel& channel, ScriptMessageBody body,
                 ScriptMessageHandlerWithReply::ReplyHandler reply = {});

    MainLoop& mainLoop_;
    WebKitWebView* webView_;
    WebKitUserContentManager* contentManager_;
    WebKitUserScript* angleScript_ = nullptr;
    std::shared_ptr<DesktopScrollView> scrollView_;
    std::map<std::string, std::shared_ptr<ScriptMessageHandler>, std::less<>> handlers_;
    std::map<std::string, std::shared_ptr<ScriptMessageHandlerWithReply>, std::less<>>
        replyHandlers_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WebViewUIDelegate> uiDelegate_;
    NavigationId nextNavigation_ = 1;
    // The address of the load asked for last, until its navigation is decided.
    std::optional<std::string> ownLoad_;
    // A failed load also reports its end as finished; that end is not a finished navigation.
    bool loadFailed_ = false;
};

}  // namespace marlet
