#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/url_request.h"

namespace marlet {

class WebView;

// What started a navigation, with the web view's own numbering (not the plugins' one).
enum class WebNavigationType : int {
    LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1,
};

struct NavigationAction {
    // Its mainDocumentURL is the top-level document the load goes into: the request's own URL
    // for a load of the top-level document.
    UrlRequest request;
    WebNavigationType navigationType = WebNavigationType::Other;
};

enum class NavigationActionPolicy { Cancel, Allow };

// Takes the decision on one navigation. Only the first call counts; one dropped without a
// call cancels the navigation, so that nothing loads undecided. Move-only.
class PolicyDecisionHandler {
  public:
    using Decide = std::function<void(NavigationActionPolicy)>;

    explicit PolicyDecisionHandler(Decide decide) : decide_(std::move(decide)) {}
    PolicyDecisionHandler(PolicyDecisionHandler&& other) noexcept
        : decide_(std::exchange(other.decide_, nullptr)) {}
    PolicyDecisionHandler& operator=(PolicyDecisionHandler&&) = delete;
    PolicyDecisionHandler(const PolicyDecisionHandler&) = delete;
    PolicyDecisionHandler& operator=(const PolicyDecisionHandler&) = delete;
    ~PolicyDecisionHandler() { operator()(NavigationActionPolicy::Cancel); }

    void operator()(NavigationActionPolicy policy) {
        if (auto decide = std::exchange(decide_, nullptr)) {
            decide(policy);
        }
    }

  private:
    Decide decide_;
};

// Why a load failed.
struct WebError {
    long code = 0;
    std::string localizedDescription;
    // The URL whose load failed, where the platform tells it.
    std::optional<Url> failingURL;
};

// The page's loads as the web view reports them. Every call comes on the main thread.
class WebViewNavigationDelegate {
  public:
    virtual ~WebViewNavigationDelegate() = default;

    // Before every navigation of any frame, including loads asked for with loadRequest.
    virtual void webViewDecidePolicyForNavigationAction(WebView& webView,
                                                        const NavigationAction& navigationAction,
                                                        PolicyDecisionHandler decisionHandler) = 0;
    // A new page starts loading in the main frame.
    virtual void webViewDidStartProvisionalNavigation(WebView& webView) = 0;
    virtual void webViewDidFinishNavigation(WebView& webView) = 0;
    // The load failed before the page began to arrive.
    virtual void webViewDidFailProvisionalNavigation(WebView& webView, const WebError& error) = 0;
    // The load failed once the page had begun to arrive.
    virtual void webViewDidFailNavigation(WebView& webView, const WebError& error) = 0;
    virtual void webViewWebContentProcessDidTerminate(WebView& webView) = 0;
};

// The page's JavaScript dialogs. The page waits until the completion is called, once, on the
// main thread. The frame that asked is not passed: dialogs look the same from every frame.
class WebViewUIDelegate {
  public:
    virtual ~WebViewUIDelegate() = default;

    virtual void webViewRunJavaScriptAlertPanelWithMessage(WebView& webView,
                                                           const std::string& message,
                                                           std::function<void()> completion) = 0;
    virtual void webViewRunJavaScriptConfirmPanelWithMessage(
        WebView& webView, const std::string& message, std::function<void(bool)> completion) = 0;
    // None for the completion: the page receives null.
    virtual void webViewRunJavaScriptTextInputPanelWithPrompt(
        WebView& webView, const std::string& prompt, const std::optional<std::string>& defaultText,
        std::function<void(std::optional<std::string>)> completion) = 0;
};

}  // namespace marlet
