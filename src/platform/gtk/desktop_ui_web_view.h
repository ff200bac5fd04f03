#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/desktop_view.h"
#include "platform/gtk/web_view_snapshot.h"
#include "platform/legacy_web_view.h"
#include "platform/ui_web_view.h"
#include "platform/ui_web_view_delegate.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace marlet {

class AlertPresenter;
class DesktopScrollView;
class MainLoop;

// The legacy web view on WebKitGTK: a web view with no message channel for the bridge (only the
// console's, when the page's console is shown), whose navigation decisions (the page's "gap:"
// signals among them, caught before WebKit would try to load them) and load events go to its
// one delegate, and whose scripts are evaluated synchronously: the main loop runs, nested,
// until the page answers. Its page scrolls in a DesktopScrollView.
//
// What WebKitGTK reports, and how it is turned into the legacy web view's calls:
// - Load events (started, finished, failed) come for the main frame only, never for frames;
//   a load that WebKit cancels fails with kWebErrorCancelled.
// - Navigation decisions come for every frame, but do not say which frame. Loads this web view
//   starts itself, reloads and moves in the history (and new windows) are taken as loads of the
//   top-level document; links, forms and scripts' navigations, which frames make as well, as
//   frame loads, unless they load the page shown again; a move to a fragment of the page shown
//   is always a frame's (nothing loads, and WebKit holds the page until it is decided: the
//   delegate must not need to ask the page), and a new frame's empty document is not a load at
//   all. When the main frame then starts a load that was taken for a frame, the delegate is
//   asked again, as for the top-level document, before it hears of the start.
// - While a synchronous evaluation waits, WebKit's calls are held and reach the delegate, in
//   order, once it has returned: the delegate is never called inside its own evaluation.
// - A script that does not answer within kEvaluationTimeLimit (not counting the time the
//   page's dialogs are open) is logged and taken as "" (or its value goes to the late answer,
//   when one is given, once the page has run it). Until it answers, later scripts are still
//   sent, in order, but not waited for: they return "" (or answer late) at once.
// - The page's dialogs are native alerts titled like the legacy web view's: with the page's
//   file name, or its host.
//
// Settings applied: media needs a user's gesture (without it, sound may also start at load),
// inline playback (otherwise full screen).
// Settings without an equivalent in WebKitGTK, only kept: viewport scaling (a desktop web view
// lays the page out at the view's width and never zooms it to fit), AirPlay, the keyboard rule
// (no on-screen keyboard), incremental rendering, pagination. A request's cache policy and
// time-out have no equivalent either.
class DesktopUIWebView final : public DesktopView, public UIWebView {
  public:
    static constexpr std::chrono::seconds kEvaluationTimeLimit{10};

    struct Options {
        // The page, when loaded from a file, may read files (XMLHttpRequest, fetch, modules),
        // and its reads answer as an HTTP server's would (file_page_scripts.h): only where the
        // context's web processes confine it to the application's folders.
        bool readsOwnFiles = false;
        // A web view of the same context whose web process, already running, the page shares
        // (WebKit's related view); without one the page starts a process of its own.
        WebKitWebView* sharesProcessWith = nullptr;
        // The page's console messages and uncaught errors are logged as on the modern engine.
        bool pageConsole = false;
        // Console sources below it are shown relative to it.
        std::filesystem::path pageFolder;
    };

    DesktopUIWebView(MainLoop& mainLoop, AlertPresenter& alerts, const LegacyWebView& webViewClass,
                     WebKitWebContext* context, const Rect& frame,
                     LegacyWebView::FileURLPolicy fileURLPolicy, Options options);
    ~DesktopUIWebView() override;

    View& view() override { return *this; }
    std::shared_ptr<View> scrollView() const override;
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& string, const std::optional<Url>& baseURL) override;
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;
    std::optional<std::string> evaluateAnsweringLate(const std::string& script,
                                                     LateAnswer late) override;
    const UrlRequest* request() const override { return request_ ? &*request_ : nullptr; }
    const UIWebViewSettings& settings() const override { return settings_; }
    void setSettings(const UIWebViewSettings& settings) override;

    void snapshot(const std::filesystem::path& file, SnapshotDone done);

  private:
    struct Evaluation;
    struct Responsiveness;
    // Given the delegate, or none without one.
    using Call = std::function<void(UIWebViewDelegate* delegate)>;

    void connectSignals();
    // Runs at document start in every frame, before the page's own scripts.
    void addUserScript(const std::string& source);
    // The console script and its channel: the page's only message channel, which the bridge
    // never takes for its own.
    void showPageConsole();
    // Calls the delegate now, or holds the call while an evaluation waits (or calls are held).
    void deliver(Call call);
    void deliverHeld();
    void decidePolicy(WebKitPolicyDecision* decision, bool newWindow);
    void allow(WebKitPolicyDecision* decision) const;
    void loadStarted();
    // The page shown is now WebKit's current address.
    void showPage();
    void runDialog(WebKitScriptDialog* dialog);
    // Before each load: the "UserAgent" default, once registered, is the user agent.
    void applyUserAgent();
    std::string dialogTitle() const;

    MainLoop& mainLoop_;
    const std::filesystem::path pageFolder_;
    AlertPresenter& alerts_;
    const LegacyWebView& webViewClass_;
    LegacyWebView::FileURLPolicy fileURLPolicy_;
    WebKitUserContentManager* contentManager_;
    WebKitWebView* webView_;
    std::shared_ptr<DesktopScrollView> scrollView_;
    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::optional<UrlRequest> request_;
    UIWebViewSettings settings_;

    // Synchronous evaluations under way (nested ones included), and dialogs open meanwhile.
    int waiting_ = 0;
    std::shared_ptr<int> openDialogs_ = std::make_shared<int>(0);
    std::shared_ptr<Responsiveness> responsiveness_;
    std::deque<Call> held_;
    bool delivering_ = false;

    // The URL of the last load this web view started itself, until its decision comes.
    std::optional<std::string> ownLoad_;
    // Whether the delegate allowed a load of the top-level document since the last start, and
    // the last frame load it allowed meanwhile.
    bool pageLoadAllowed_ = false;
    struct FrameLoad {
        Url url;
        UIWebViewNavigationType type;
    };
    std::optional<FrameLoad> lastFrameLoad_;
    // A failed load also reports its end as finished; that end is not a finished load.
    bool loadFailed_ = false;
    // From the start of a load until it commits or fails.
    bool provisional_ = false;
};

}  // namespace marlet
