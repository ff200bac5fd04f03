#pragma once

#include <memory>

#include "platform/ui_web_view_delegate.h"

namespace marlet {

class MLTPlugin;

// The legacy engine's delegate behind the load-tracking delegate: it bridges the page's "gap"
// signals to the command queue, asks the plugins about every other navigation, announces page
// starts and loads, releases the user-agent lock and shows the error page after a failed load.
// Main thread only.
class MLTUIWebViewNavigationDelegate final : public UIWebViewDelegate {
  public:
    // initWithEnginePlugin: held weakly; through it the delegate reaches the view controller.
    explicit MLTUIWebViewNavigationDelegate(std::weak_ptr<MLTPlugin> enginePlugin)
        : enginePlugin_(std::move(enginePlugin)) {}

    // A "gap" URL fetches and runs the page's queued commands and is cancelled; every other
    // navigation is decided by the plugins, or loads only when it is a file URL.
    bool webViewShouldStartLoadWithRequest(UIWebView& webView, const UrlRequest& request,
                                           UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const WebError& error) override;

    static bool defaultResourcePolicyForURL(const Url& url);

  private:
    void releaseUserAgentLock(const MLTPlugin& engine);

    std::weak_ptr<MLTPlugin> enginePlugin_;
};

}  // namespace marlet
