#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/binary_result_channel.h"
#include "bridge/navigation_hook.h"
#include "bridge/plugin.h"
#include "foundation/notification_center.h"
#include "foundation/preferences.h"
#include "platform/geometry.h"
#include "platform/web_view.h"
#include "platform/web_view_configuration.h"
#include "platform/web_view_delegates.h"
#include "webview/answer_order.h"
#include "webview/local_server_host.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

class LocalServerPortChoice;
class MLTWKWebViewUIDelegate;
class OneTimeResources;
class WebServer;

// The preferred engine: the platform's web view, fed by the local server. initWithFrame
// starts the server on the application's folders; pluginInitialize builds the web view with
// the page's scripts and message channels. It then handles the page's messages ("marlet"
// commands for the command queue, "stopScroll"), decides every navigation by asking the
// plugins, announces page starts and loads, and shows the error page after a failed load.
// http://localhost:PORT is the application's own only while its server listens on PORT: the
// engine loads nothing from localhost otherwise, since another program's page there would
// reach the bridge. Registered as the engine class "MLTWKWebViewEngine". Main thread only.
class MLTWKWebViewEngine final : public MLTPlugin,
                                 public MLTWebViewEngineProtocol,
                                 public ScriptMessageHandler,
                                 public ScriptMessageHandlerWithReply,
                                 public WebViewNavigationDelegate,
                                 public LocalServerHost,
                                 public MLTBinaryResultChannel {
  public:
    // None when the device's system is older than 9.0.
    static std::shared_ptr<MLTWKWebViewEngine> initWithFrame(const Platform& platform,
                                                             const Rect& frame);
    MLTWKWebViewEngine(const Platform& platform, const Rect& frame);
    ~MLTWKWebViewEngine() override;

    void pluginInitialize() override;

    // MLTWebViewEngineProtocol.
    // A file URL is loaded from the local server; every other request goes unchanged.
    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    void evaluateJavaScript(const std::string& javaScriptString,
                            EvaluationCompletion completionHandler) override;
    std::optional<Url> URL() const override;
    bool canLoadRequest(const UrlRequest& request) const override;
    void updateWithInfo(const Info& info) override;
    std::shared_ptr<View> engineWebView() const override;

    // LocalServerHost.
    std::optional<std::uint16_t> listeningPort() const override;
    std::optional<std::string> localServerFailure() const override;
    std::optional<std::uint16_t> originMovedFrom() const override { return originMovedFrom_; }

    // MLTBinaryResultChannel: a one-time resource of the local server, while the page shown
    // comes from it.
    std::optional<std::string> offerOnce(SharedBytesSource bytes) override;

    // Configuration.
    // The shared process pool, the media rule of the system version and, given preferences,
    // their three configuration settings.
    WebViewConfiguration createConfigurationFromSettings(const Preferences* settings) const;
    void updateSettings(const Preferences& settings);
    void keyboardDisplayDoesNotRequireUserAction();
    std::optional<UserScript> wkPluginScript() const;
    std::optional<UserScript> configScript(const Preferences& settings) const;
    std::optional<UserScript> autoMarletify() const;

    // Script messages.
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override;
    void handleMarletMessage(const ScriptMessage& message);
    // The bridge script's batches, answered with the results of the run they start.
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message,
                                                      ReplyHandler replyHandler) override;
    void handleStopScroll();
    static void recursiveStopScroll(const std::shared_ptr<View>& view);

    // Navigation.
    void webViewDecidePolicyForNavigationAction(WebView& webView,
                                                const NavigationAction& navigationAction,
                                                PolicyDecisionHandler decisionHandler) override;
    void webViewDidStartProvisionalNavigation(WebView& webView) override;
    void webViewDidFinishNavigation(WebView& webView) override;
    void webViewDidFailProvisionalNavigation(WebView& webView, const WebError& error) override;
    void webViewDidFailNavigation(WebView& webView, const WebError& error) override;
    void webViewWebContentProcessDidTerminate(WebView& webView) override;
    // Whether a URL loads when no plugin judges it: file URLs only.
    static bool defaultResourcePolicyForURL(const Url& url);
    // The plugins' numbering of the web view's navigation types.
    static NavigationType navigationTypeForPlugins(WebNavigationType type);

    // Return to the foreground.
    void onAppWillEnterForeground();
    bool shouldReloadWebView() const;
    static bool shouldReloadWebView(const std::optional<Url>& location,
                                    const std::optional<std::string>& title);

    std::shared_ptr<WebView> webView() const { return webView_; }
    std::shared_ptr<MLTWKWebViewUIDelegate> uiDelegate() const { return uiDelegate_; }
    const WebServer& webServer() const { return *webServer_; }
    const Rect& frame() const { return frame_; }
    // The local server's origin, "http://localhost:8080".
    std::string localServerOrigin() const;

  private:
    std::shared_ptr<MLTWKWebViewEngine> self();
    void startWebServer();
    // Logs the port once the server first listens, or why it could not.
    void reportServerStart();
    // Whether a navigation to the URL leaves the application's own origin for another
    // program's server on localhost (the development server the page comes from excepted).
    bool isForeignLocalhost(const Url& url) const;
    void releaseUserAgentLock();
    // Whether the main frame shows (or is loading) a page of the local server's origin.
    bool showsOwnOrigin() const;
    // Logs why the load failed and shows the error page, if the application has one.
    void reportFailedLoad(WebView& webView, const WebError& error);
    // Whether the navigation is the engine's own document (loadHTMLString without a base URL),
    // which the plugins do not judge; true once.
    bool takeOwnDocument(const Url& url);
    // Logs, with what to do, that the page the engine was asked to load will not be: a plugin
    // refused it (pluginsRefused), or no plugin judges navigations and it is no file.
    void reportRequestedPageNotLoaded(const Url& url, bool pluginsRefused);

    Rect frame_;
    std::unique_ptr<LocalServerPortChoice> portChoice_;
    std::unique_ptr<WebServer> webServer_;
    std::shared_ptr<OneTimeResources> oneTimeResources_;
    // showsOwnOrigin() as of the last navigation's start or end, for other threads.
    std::atomic<bool> pageOfOwnOrigin_ = false;
    bool portReported_ = false;
    std::optional<std::uint16_t> originMovedFrom_;
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<MLTWKWebViewUIDelegate> uiDelegate_;
    // Every evaluation goes through it once the web view exists.
    AnswerOrder answerOrder_;
    // The URL loadRequest last handed to the web view, until it is decided.
    std::optional<std::string> requestedUrl_;
    bool loadingOwnDocument_ = false;
    std::vector<NotificationCenter::Token> observers_;
};

}  // namespace marlet
