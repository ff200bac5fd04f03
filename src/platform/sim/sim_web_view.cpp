/*
 * Plays both sides of a web view. Code under test calls the loading and evaluation methods, which
 * pass to the page object that logs them and supplies answers. A test calls the message, dialog
 * and navigation methods, which go straight to the registered handler or delegate on the calling
 * stack. Delegates are held weakly and locked for each call, so a destroyed delegate counts as
 * none. Evaluation completions are the one thing sent through the main loop.
 */
#include "platform/sim/sim_web_view.h"

#include "foundation/main_loop.h"
#include "platform/sim/sim_scroll_view.h"

namespace marlet {

SimWebView::SimWebView(MainLoop& mainLoop, const Rect& frame, WebViewConfiguration configuration)
    : SimView(frame),
      mainLoop_(mainLoop),
      configuration_(std::move(configuration)),
      scrollView_(std::make_shared<SimScrollView>(frame.bounds())) {
    // Handlers from the configuration and those added later share one map, which postMessage
    // searches. The stored configuration stays as it was passed in, so later additions don't show
    // there. If a name comes twice, the first handler stays.
    for (const auto& [name, handler] : configuration_.scriptMessageHandlers) {
        handlers_.try_emplace(name, handler);
    }
    // Reply handlers have their own map, so one name can serve a plain channel and a reply channel
    // at once.
    for (const auto& [name, handler] : configuration_.scriptMessageHandlersWithReply) {
        replyHandlers_.try_emplace(name, handler);
    }
    addSubview(scrollView_);
}

std::shared_ptr<View> SimWebView::scrollView() const {
    return scrollView_;
}

void SimWebView::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                         const std::string& name) {
    // A null handler is ignored, and a name already taken keeps its present handler.
    if (handler) {
        handlers_.try_emplace(name, std::move(handler));
    }
}

std::optional<NavigationId> SimWebView::loadRequest(const UrlRequest& request) {
    return page_.load(request);
}

std::optional<NavigationId> SimWebView::loadHTMLString(const std::string& string,
                                                       const std::optional<Url>& baseURL) {
    return page_.loadHTML(string, baseURL);
}

void SimWebView::evaluateJavaScript(const std::string& javaScriptString,
                                    JavaScriptCompletion completionHandler) {
    // The page is asked now, even with no completion, so the statement is logged and its queued
    // answer used up in call order. Only the delivery waits.
    Answer answer = page_.evaluate(javaScriptString);
    if (completionHandler) {
        // The task owns the completion and the answer and does not refer to this view, so it can
        // still run after the view is gone.
        mainLoop_.post([completion = std::move(completionHandler), answer = std::move(answer)] {
            completion(answer.result, answer.error);
        });
    }
}

bool SimWebView::postMessage(const std::string& name, Value body,
                             std::optional<std::string> bodyError) {
    // This shared pointer keeps the handler alive for the length of its own call.
    auto handler = scriptMessageHandler(name);
    if (!handler) {
        return false;
    }
    handler->userContentControllerDidReceiveScriptMessage(
        {name, std::move(body), std::move(bodyError)});
    return true;
}

bool SimWebView::postMessageWithReply(const std::string& name, Value body,
                                      ScriptMessageHandlerWithReply::ReplyHandler reply) {
    // Only the reply map is searched: a name registered as a plain handler gives false here, and
    // reply is then never called.
    auto found = replyHandlers_.find(name);
    if (found == replyHandlers_.end()) {
        return false;
    }
    found->second->userContentControllerDidReceiveScriptMessage({name, std::move(body)},
                                                                std::move(reply));
    return true;
}

// The result tells only whether a delegate was there, not whether the dialog was answered. Without
// a delegate the completion is dropped uncalled. The same holds for confirm and prompt.
bool SimWebView::alert(const std::string& message, std::function<void()> completion) {
    // The locked pointer keeps the delegate alive until the call returns, even if its owner
    // releases it meanwhile.
    auto delegate = uiDelegate();
    if (delegate) {
        delegate->webViewRunJavaScriptAlertPanelWithMessage(*this, message, std::move(completion));
    }
    return delegate != nullptr;
}

bool SimWebView::confirm(const std::string& message, std::function<void(bool)> completion) {
    auto delegate = uiDelegate();
    if (delegate) {
        delegate->webViewRunJavaScriptConfirmPanelWithMessage(*this, message,
                                                              std::move(completion));
    }
    return delegate != nullptr;
}

bool SimWebView::prompt(const std::string& text, const std::optional<std::string>& defaultText,
                        std::function<void(std::optional<std::string>)> completion) {
    auto delegate = uiDelegate();
    if (delegate) {
        delegate->webViewRunJavaScriptTextInputPanelWithPrompt(*this, text, defaultText,
                                                               std::move(completion));
    }
    return delegate != nullptr;
}

std::optional<NavigationActionPolicy> SimWebView::decidePolicy(const NavigationAction& action) {
    auto delegate = navigationDelegate();
    if (!delegate) {
        return std::nullopt;
    }
    std::optional<NavigationActionPolicy> decision;
    delegate->webViewDecidePolicyForNavigationAction(
        *this, action,
        PolicyDecisionHandler([&decision](NavigationActionPolicy policy) { decision = policy; }));
    return decision;
}

// This and the navigation calls below only notify the delegate. They leave the URL and title alone
// and do not check that a load came first, so a test must fire them in the order it wants to
// imitate.
bool SimWebView::startProvisionalNavigation() {
    auto delegate = navigationDelegate();
    if (delegate) {
        delegate->webViewDidStartProvisionalNavigation(*this);
    }
    return delegate != nullptr;
}

bool SimWebView::finishNavigation() {
    auto delegate = navigationDelegate();
    if (delegate) {
        delegate->webViewDidFinishNavigation(*this);
    }
    return delegate != nullptr;
}

bool SimWebView::failProvisionalNavigation(const WebError& error) {
    auto delegate = navigationDelegate();
    if (delegate) {
        delegate->webViewDidFailProvisionalNavigation(*this, error);
    }
    return delegate != nullptr;
}

bool SimWebView::failNavigation(const WebError& error) {
    auto delegate = navigationDelegate();
    if (delegate) {
        delegate->webViewDidFailNavigation(*this, error);
    }
    return delegate != nullptr;
}

bool SimWebView::terminateWebContentProcess() {
    auto delegate = navigationDelegate();
    if (delegate) {
        delegate->webViewWebContentProcessDidTerminate(*this);
    }
    return delegate != nullptr;
}

// Covers plain handlers only; a name known just to the reply map gives null.
std::shared_ptr<ScriptMessageHandler> SimWebView::scriptMessageHandler(
    const std::string& name) const {
    auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second;
}

std::shared_ptr<WebView> SimWebViewFactory::makeWebView(const Rect& frame,
                                                        WebViewConfiguration configuration) {
    auto webView = std::make_shared<SimWebView>(mainLoop_, frame, std::move(configuration));
    // The factory shares ownership, so a web view stays reachable for the test after its engine
    // has released it.
    webViews_.push_back(webView);
    return webView;
}

}  // namespace marlet
