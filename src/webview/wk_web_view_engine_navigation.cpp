// The engine's traffic with the page and the web view once the web view exists: script
// messages and navigation.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/command_queue.h"
#include "bridge/framework_notifications.h"
#include "foundation/log.h"
#include "platform/scroll_view.h"
#include "platform/url_opener.h"
#include "platform/view.h"
#include "shell/view_controller.h"
#include "webview/engine_navigation.h"
#include "webview/user_agent_util.h"
#include "webview/wk_web_view_engine.h"

namespace marlet {

namespace {

// Handed to the system once a navigation to them is allowed (exact, case-sensitive).
constexpr std::array<std::string_view, 6> kExternalSchemes = {"tel", "mailto", "facetime",
                                                              "sms", "maps",   "itms-services"};

// What the bridge script posts on the answering channel: "DOCUMENT HANDLED BATCH", its
// document's token, how many answers that document has handled, and the JSON text of a list of
// commands.
struct BatchPost {
    std::string_view document;
    std::uint64_t answersHandled = 0;
    std::string_view batch;
};

std::optional<BatchPost> parseBatchPost(std::string_view body) {
    const std::size_t documentEnd = body.find(' ');
    const std::size_t countEnd =
        documentEnd == std::string_view::npos ? documentEnd : body.find(' ', documentEnd + 1);
    if (documentEnd == 0 || countEnd == std::string_view::npos) {
        return std::nullopt;
    }
    BatchPost post{body.substr(0, documentEnd), 0, body.substr(countEnd + 1)};
    const char* countStart = body.data() + documentEnd + 1;
    const char* countStop = body.data() + countEnd;
    const auto [end, error] = std::from_chars(countStart, countStop, post.answersHandled);
    if (error != std::errc() || end != countStop || !post.batch.starts_with('[')) {
        return std::nullopt;
    }
    return post;
}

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
    if (!queue) {
        return;
    }
    // The bridge script posts the commands of one turn as one batch text, the JSON of a list
    // of commands; a page with a bridge script of its own may post each command as an array.
    const std::string* batch = message.body.string();
    if (batch && batch->starts_with('[')) {
        queue->enqueueCommandBatch(*batch);
        queue->executePending();
        return;
    }
    // A body that is no command is logged, and its callback answered, by the queue.
    queue->executeMessage(message.body, message.bodyError);
}

void MLTWKWebViewEngine::userContentControllerDidReceiveScriptMessage(
    const ScriptMessage& message, ReplyHandler replyHandler) {
    auto controller = viewController();
    auto queue = controller ? controller->commandQueue() : nullptr;
    const std::string* body = message.body.string();
    const std::optional<BatchPost> post = body ? parseBatchPost(*body) : std::nullopt;
    if (!queue || !post) {
        // Only the bridge script posts here; anything else is a message of the other channel.
        replyHandler(Value(""), std::nullopt);
        handleMarletMessage(message);
        return;
    }
    answerOrder_.pageReported(post->document, post->answersHandled);
    if (post->batch == "[]") {
        replyHandler(Value(""), std::nullopt);  // the page only told what it handled
        return;
    }
    // The results of the run go back as the answer: one message each way per round trip, and
    // no script for the page to compile.
    queue->enqueueCommandBatch(std::string(post->batch));
    queue->executePending([this, reply = std::move(replyHandler)](std::string results) {
        if (!results.empty() && !answerOrder_.takeAnswer()) {
            reply(Value(""), std::nullopt);
            return false;
        }
        reply(Value(std::move(results)), std::nullopt);
        return true;
    });
}

void MLTWKWebViewEngine::handleStopScroll() {
    Log::line("MLTWKWebViewEngine: handleStopScroll");
    if (!webView_) {
        return;
    }
    std::shared_ptr<View> scrollView = webView_->scrollView();
    recursiveStopScroll(scrollView ? scrollView : engineWebView());
    evaluateJavaScript("window.TazelStopScroll.fire()", nullptr);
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
    return marlet::defaultResourcePolicyForURL(url);
}

void MLTWKWebViewEngine::webViewDecidePolicyForNavigationAction(
    WebView& /*webView*/, const NavigationAction& navigationAction,
    PolicyDecisionHandler decisionHandler) {
    const UrlRequest& request = navigationAction.request;
    const Url& url = request.url;
    // Before any plugin: an allow-navigation entry for localhost cannot mean another program's
    // server, and nothing from there may reach the bridge.
    if (isForeignLocalhost(url)) {
        Log::tell(
            "MLTWKWebViewEngine: not loading '{}': the application's local server is not "
            "listening on that port",
            url.absoluteString());
        decisionHandler(NavigationActionPolicy::Cancel);
        return;
    }

    // A short page the controller shows itself (the start page's absence) is no navigation of
    // the page's: a filter that allows only the application's origins would hide it.
    if (takeOwnDocument(url)) {
        decisionHandler(NavigationActionPolicy::Allow);
        return;
    }

    auto controller = viewController();
    const std::optional<bool> pluginsAllow =
        controller ? askNavigationHooks(*controller, request,
                                        navigationTypeForPlugins(navigationAction.navigationType))
                   : std::nullopt;
    if (pluginsAllow == false) {
        reportRequestedPageNotLoaded(url, true);
        decisionHandler(NavigationActionPolicy::Cancel);
        return;
    }
    if (!pluginsAllow && !defaultResourcePolicyForURL(url)) {
        reportRequestedPageNotLoaded(url, false);
        platform().notificationCenter.post(MLTPluginHandleOpenURLNotification, nullptr,
                                           Value(url.absoluteString()));
        decisionHandler(NavigationActionPolicy::Cancel);
        return;
    }
    if (requestedUrl_ == url.absoluteString()) {
        requestedUrl_.reset();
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

bool MLTWKWebViewEngine::takeOwnDocument(const Url& url) {
    if (!loadingOwnDocument_ || url.absoluteString() != "about:blank") {
        return false;
    }
    loadingOwnDocument_ = false;
    return true;
}

void MLTWKWebViewEngine::reportRequestedPageNotLoaded(const Url& url, bool pluginsRefused) {
    if (requestedUrl_ != url.absoluteString()) {
        return;  // the page's own navigations are refused without a word, as they always were
    }
    requestedUrl_.reset();
    // The entry as config.xml writes it: it stands for whatever port the server really has.
    constexpr std::string_view origin = "http://localhost:8080";
    if (pluginsRefused) {
        Log::tell(
            "MLTWKWebViewEngine: the page {} was not loaded: a plugin refused it. The "
            "IntentAndNavigationFilter feature loads only what config.xml's <allow-navigation> "
            "entries allow: add <allow-navigation href=\"{}/*\" /> for the application's own "
            "files",
            url.absoluteString(), origin);
        return;
    }
    Log::tell(
        "MLTWKWebViewEngine: the page {} was not loaded: no plugin judges navigations, and "
        "without one only file URLs load. Add the navigation filter to config.xml: <feature "
        "name=\"IntentAndNavigationFilter\"><param name=\"ios-package\" "
        "value=\"MLTIntentAndNavigationFilter\" /><param name=\"onload\" value=\"true\" "
        "/></feature> and <allow-navigation href=\"{}/*\" />",
        url.absoluteString(), origin);
}

void MLTWKWebViewEngine::webViewDidStartProvisionalNavigation(WebView& webView) {
    answerOrder_.navigationStarted();
    pageOfOwnOrigin_ = showsOwnOrigin();
    platform().notificationCenter.post(MLTPluginResetNotification, &webView.view());
}

void MLTWKWebViewEngine::webViewDidFinishNavigation(WebView& webView) {
    answerOrder_.navigationEnded();
    pageOfOwnOrigin_ = showsOwnOrigin();
    releaseUserAgentLock();
    platform().notificationCenter.post(MLTPageDidLoadNotification, &webView.view());
}

void MLTWKWebViewEngine::webViewDidFailProvisionalNavigation(WebView& webView,
                                                             const WebError& error) {
    answerOrder_.navigationAbandoned();
    pageOfOwnOrigin_ = showsOwnOrigin();
    reportFailedLoad(webView, error);
}

void MLTWKWebViewEngine::webViewDidFailNavigation(WebView& webView, const WebError& error) {
    answerOrder_.navigationEnded();
    pageOfOwnOrigin_ = showsOwnOrigin();
    reportFailedLoad(webView, error);
}

void MLTWKWebViewEngine::reportFailedLoad(WebView& webView, const WebError& error) {
    releaseUserAgentLock();
    const std::string message = failedLoadMessage(error);
    Log::tell("{}", message);

    auto controller = viewController();
    std::optional<Url> errorURL = controller ? controller->errorURL() : std::nullopt;
    if (!errorURL) {
        return;
    }
    if (auto url = errorPageURL(*errorURL, message, error, "MLTWKWebViewEngine")) {
        Log::line("{}", url->absoluteString());
        webView.loadRequest(UrlRequest(*url));
    }
}

void MLTWKWebViewEngine::webViewWebContentProcessDidTerminate(WebView& webView) {
    answerOrder_.pageGone();
    webView.reload();
}

void MLTWKWebViewEngine::releaseUserAgentLock() {
    if (auto controller = viewController()) {
        MLTUserAgentUtil::releaseLock(platform(), &controller->userAgentLockToken());
    }
}

}  // namespace marlet
