#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui_web_view.h"
#include "platform/ui_web_view_delegate.h"

namespace marlet {

// Sits between the legacy web view and the delegate that acts on page loads. The web view
// reports a start and a finish or failure for every load it makes (frames, redirects and
// cancelled loads included); this delegate passes every navigation decision on first, filters
// the loads of frames and sub-resources, and counts starts and finishes so that its delegate
// hears of one start and then one finish or failure per page load. Main thread only.
class MLTUIWebViewDelegate final : public UIWebViewDelegate {
  public:
    // The numbers are what the log lines print.
    enum class State : std::int64_t {
        Idle = 0,           // no page load is being tracked
        AwaitingStart = 1,  // a page load was allowed; its first start has not come yet
        Loading = 2,        // the page load started; loadCount() counts the loads still open
        Aborted = 5,        // the last page load was cancelled
    };

    // The code of the failure made up for a page load allowed while the previous one had not
    // started yet (the error domain "MLTUIWebViewDelegate").
    static constexpr long kNavigationStartedError = 1;

    // initWithDelegate: held weakly.
    explicit MLTUIWebViewDelegate(std::weak_ptr<UIWebViewDelegate> delegate)
        : delegate_(std::move(delegate)) {}

    bool webViewShouldStartLoadWithRequest(UIWebView& webView, const UrlRequest& request,
                                           UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const WebError& error) override;

    // request:isEqualToRequestAfterStrippingFragments: both have URLs that are equal up to
    // their first "#"; false when either is missing.
    static bool requestIsEqualToRequestAfterStrippingFragments(const UrlRequest* request,
                                                               const UrlRequest* other);
    // The page's "location.href".
    static std::string evalForCurrentURL(UIWebView& webView);
    // Whether a frame or sub-resource may load: the schemes the web view hands elsewhere, and
    // those its URL loading system has a handler for.
    static bool shouldLoadRequest(const UrlRequest& request);

    State state() const { return state_; }
    std::int64_t loadCount() const { return loadCount_; }

  private:
    void allowPageLoad(UIWebView& webView);

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::int64_t loadCount_ = -1;
    State state_ = State::Idle;
};

}  // namespace marlet
