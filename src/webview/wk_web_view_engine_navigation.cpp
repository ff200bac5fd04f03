// The engine's traffic with the page and the web view once the web view exists: script
// messages and navigation.
#include <array>
#include <string_view>

#include "bridge/command_queue.h"
#include "bridge/framework_notifications.h"
#include "foundation/log.h"
#include "platform/scroll_view.h"
#include "platform/url_opener.h"
#include "platform/view.h"
#include "shell/view_controller.h"
#include "webview/user_agent_util.h"
#include "webview/wk_web_view_engine.h"

namespace marlet {

namespace {

// Handed to the system once a navigation to them is allowed (exact, case-sensitive).
constexpr std::array<std::string_view, 6> kExternalSchemes = {"tel", "mailto", "facetime",
                                                              "sms", "maps",   "itms-services"};

struct MessageRoute {
    std::string_view name;
    void (*handle)(MLTWKWebViewEngine& engine, const ScriptMessage& message);
};

constexpr std::array<MessageRoute, 2> kMessageRoutes = {{
    {"marlet", [](MLTWKWebViewEngine& engine,
                  const ScriptMessage& message) { engine.handleMarletMessage(message); }},
    {"stopScroll",
     [](MLTWKWebViewEngine& engine, const ScriptMessage&) { engine.handleStopScroll(); }},
}};

// The URL without query and fragment: the document it names.
std::string_view documentOf(const Url& url) {
    const std::string& text = url.absoluteString();
    return std::string_view(text).substr(0, text.find_first_of("?#"));
}

// The message as a query value that the page reads back whole: besides what a URL cannot
// hold, the characters that would end or split the value are escaped.
std::string queryValue(std::string_view text) {
    std::string escaped;
    for (char c : Url::percentEncodePath(text)) {
        switch (c) {
            case '&':
                escaped += "%26";
                break;
            case '+':
                escaped += "%2B";
                break;
            case '=':
                escaped += "%3D";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

void MLTWKWebViewEngine::userContentControllerDidReceiveScriptMessage(
    const ScriptMessage& message) {
    for (const MessageRoute& route : kMessageRoutes) {
        if (route.name == message.name) {
            route.handle(*this, message);
            return;
        }
    }
}

void MLTWKWebViewEngine::handleMarletMessage(const ScriptMessage& message) {
    auto controller = viewController();
    auto queue = controller ? controller->commandQueue() : nullptr;
    if (queue) {
        // A body that is no command is logged, and its callback answered, by the queue.
        queue->executeMessage(message.body, message.bodyError);
    }
}

void MLTWKWebViewEngine::handleStopScroll() {
    Log::line("MLTWKWebViewEngine: handleStopScroll");
    if (!webView_) {
        return;
    }
    std::shared_ptr<View> scrollView = webView_->scrollView();
    recursiveStopScroll(scrollView ? scrollView : engineWebView());
    webView_->evaluateJavaScript("window.TazelStopScroll.fire()", nullptr);
}

void MLTWKWebViewEngine::recursiveStopScroll(const std::shared_ptr<View>& view) {
    if (!view) {
        return;
    }
    if (auto* scrolling = dynamic_cast<ScrollView*>(view.get());
        scrolling != nullptr && scrolling->isScrollEnabled() && !scrolling->isHidden()) {
        scrolling->setScrollEnabled(false);
        scrolling->setScrollEnabled(true);
    }
    for (const auto& subview : view->subviews()) {
        recursiveStopScroll(subview);
    }
}

NavigationType MLTWKWebViewEngine::navigationTypeForPlugins(WebNavigationType type) {
    switch (type) {
        case WebNavigationType::LinkActivated:
            return NavigationType::LinkClicked;
        case WebNavigationType::FormSubmitted:
            return NavigationType::FormSubmitted;
        case WebNavigationType::BackForward:
            return NavigationType::BackForward;
        case WebNavigationType::Reload:
            return NavigationType::Reload;
        case WebNavigationType::FormResubmitted:
            return NavigationType::FormResubmitted;
        case WebNavigationType::Other:
            break;
    }
    return NavigationType::Other;
}

bool MLTWKWebViewEngine::defaultResourcePolicyForURL(const Url& url) {
    return url.isFileUrl();
}

void MLTWKWebViewEngine::webViewDecidePolicyForNavigationAction(
    WebView& /*webView*/, const NavigationAction& navigationAction,
    PolicyDecisionHandler decisionHandler) {
    const UrlRequest& request = navigationAction.request;
    const Url& url = request.url;
    // Before any plugin: an allow-navigation entry for localhost cannot mean another program's
    // server, and nothing from there may reach the bridge.
    if (isForeignLocalhost(url)) {
        Log::line(
            "MLTWKWebViewEngine: not loading '{}': the application's local server is not "
            "listening on that port",
            url.absoluteString());
        decisionHandler(NavigationActionPolicy::Cancel);
        return;
    }

    // A plugin may register others while it judges; ask the ones there now.
    std::vector<std::shared_ptr<MLTPlugin>> plugins;
    if (auto controller = viewController()) {
        for (const auto& [name, plugin] : controller->pluginObjects()) {
            plugins.push_back(plugin);
        }
    }
    const NavigationType type = navigationTypeForPlugins(navigationAction.navigationType);
    bool anyPluginAsked = false;
    for (const auto& plugin : plugins) {
        if (auto* hook = dynamic_cast<MLTNavigationHook*>(plugin.get())) {
            anyPluginAsked = true;
            if (!hook->shouldOverrideLoadWithRequest(request, type)) {
                decisionHandler(NavigationActionPolicy::Cancel);
                return;
            }
        }
    }
    if (!anyPluginAsked && !defaultResourcePolicyForURL(url)) {
        platform().notificationCenter.post(MLTPluginHandleOpenURLNotification, nullptr,
                                           Value(url.absoluteString()));
        decisionHandler(NavigationActionPolicy::Cancel);
        return;
    }
    for (std::string_view scheme : kExternalSchemes) {
        if (url.scheme() == scheme) {
            platform().urlOpener.openURL(url);
            decisionHandler(NavigationActionPolicy::Cancel);
            return;
        }
    }
    decisionHandler(NavigationActionPolicy::Allow);
}

void MLTWKWebViewEngine::webViewDidStartProvisionalNavigation(WebView& webView) {
    platform().notificationCenter.post(MLTPluginResetNotification, &webView.view());
}

void MLTWKWebViewEngine::webViewDidFinishNavigation(WebView& webView) {
    releaseUserAgentLock();
    platform().notificationCenter.post(MLTPageDidLoadNotification, &webView.view());
}

void MLTWKWebViewEngine::webViewDidFailProvisionalNavigation(WebView& webView,
                                                             const WebError& error) {
    webViewDidFailNavigation(webView, error);
}

void MLTWKWebViewEngine::webViewDidFailNavigation(WebView& webView, const WebError& error) {
    releaseUserAgentLock();
    const std::string message =
        fmt::format("Failed to load webpage with error: {}", error.localizedDescription);
    Log::line("{}", message);

    auto controller = viewController();
    std::optional<Url> errorURL = controller ? controller->errorURL() : std::nullopt;
    if (!errorURL) {
        return;
    }
    // Loading the error page again after it failed itself would never end.
    if (error.failingURL && documentOf(*error.failingURL) == documentOf(*errorURL)) {
        Log::line("MLTWKWebViewEngine: the error page '{}' failed to load",
                  errorURL->absoluteString());
        return;
    }
    if (auto url = errorURL->resolve("?error=" + queryValue(message))) {
        Log::line("{}", url->absoluteString());
        webView.loadRequest(UrlRequest(*url));
    }
}

void MLTWKWebViewEngine::webViewWebContentProcessDidTerminate(WebView& webView) {
    webView.reload();
}

void MLTWKWebViewEngine::releaseUserAgentLock() {
    if (auto controller = viewController()) {
        MLTUserAgentUtil::releaseLock(platform(), &controller->userAgentLockToken());
    }
}

}  // namespace marlet
