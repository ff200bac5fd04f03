#pragma once

#include "platform/url_request.h"
#include "platform/web_view_delegates.h"

namespace marlet {

class UIWebView;

// What started a navigation, with the legacy web view's numbering (the plugins' one).
enum class UIWebViewNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// The code of a load that was cancelled (stopped, or replaced by another load).
inline constexpr long kWebErrorCancelled = -999;

// The legacy web view's one delegate. The web view reports loads of its frames as well as of
// the page, where it can tell them; every call comes on the main thread, never while a
// synchronous evaluation of the same web view is under way.
class UIWebViewDelegate {
  public:
    virtual ~UIWebViewDelegate() = default;

    // Before every navigation of any frame; false cancels it. The request's mainDocumentURL is
    // the top-level document the load goes into (the request's own URL for a load of it).
    virtual bool webViewShouldStartLoadWithRequest(UIWebView& webView, const UrlRequest& request,
                                                   UIWebViewNavigationType navigationType) = 0;
    virtual void webViewDidStartLoad(UIWebView& webView) = 0;
    virtual void webViewDidFinishLoad(UIWebView& webView) = 0;
    virtual void webViewDidFailLoadWithError(UIWebView& webView, const WebError& error) = 0;
};

}  // namespace marlet
