/*
 * Filters navigation requests and reduces the web view's many load reports to page-level ones for
 * another delegate. An allowed page load passes through allowPageLoad(), which readies the state;
 * the start, finish and failure handlers then move that state and the open-load count, and forward
 * a report only at certain transitions. Reports that arrive while no page load is tracked are
 * dropped. The outer delegate is locked anew for each call, so it may vanish at any time.
 */
#include "webview/ui_web_view_delegate.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "foundation/log.h"

namespace marlet {

namespace {

// Frames and sub-resources of these schemes are let through: the web view hands them on.
constexpr std::array<std::string_view, 5> kHandedOnSchemes = {"mailto", "tel", "blob", "sms",
                                                              "data"};
// The schemes the URL loading system has a protocol handler for, the file service's
// file-system URLs ("mltfile") among them.
constexpr std::array<std::string_view, 6> kLoadableSchemes = {"http", "https", "file",
                                                              "ftp",  "about", "mltfile"};

// The view points into the argument, which must outlive it. Without a "#", find() gives npos and
// substr() keeps the whole text.
std::string_view withoutFragment(const std::string& url) {
    return std::string_view(url).substr(0, url.find('#'));
}

bool contains(const auto& schemes, const std::string& scheme) {
    for (std::string_view candidate : schemes) {
        if (candidate == scheme) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool MLTUIWebViewDelegate::webViewShouldStartLoadWithRequest(
    UIWebView& webView, const UrlRequest& request, UIWebViewNavigationType navigationType) {
    // A refusal here is final, while approval still leaves frames to the scheme filter below. An
    // expired delegate counts as approval.
    if (auto delegate = delegate_.lock()) {
        if (!delegate->webViewShouldStartLoadWithRequest(webView, request, navigationType)) {
            return false;
        }
    }
    const UrlRequest* current = webView.request();
    const bool isTopLevel = request.mainDocumentURL && *request.mainDocumentURL == request.url;
    // The address comparison lets the web view's own current request count as the page's even when
    // it has no matching main document URL.
    if (&request != current && !isTopLevel) {
        return shouldLoadRequest(request);
    }
    // Only the fragment changes: the same document stays, no load to track.
    if (requestIsEqualToRequestAfterStrippingFragments(&request, current) &&
        evalForCurrentURL(webView) != request.url.absoluteString()) {
        // With "a.html#x" showing, a request for "a.html#y" ends here, but one for "a.html#x"
        // again is tracked as a page load, because location.href already equals it.
        return true;
    }
    allowPageLoad(webView);
    return true;
}

void MLTUIWebViewDelegate::allowPageLoad(UIWebView& webView) {
    switch (state_) {
        case State::Idle:
        case State::Aborted:
            loadCount_ = 0;
            state_ = State::AwaitingStart;
            break;
        case State::AwaitingStart: {
            const std::string message = fmt::format(
                "MLTWebViewDelegate: Navigation started when state={}", static_cast<long>(state_));
            Log::line("{}", message);
            // The state must still be AwaitingStart when the made-up failure is passed on: in Idle
            // or Aborted the handler would drop it.
            loadCount_ = 0;
            state_ = State::AwaitingStart;
            WebError error;
            error.code = kNavigationStartedError;
            error.localizedDescription = message;
            webViewDidFailLoadWithError(webView, error);
            break;
        }
        case State::Loading:
            // A page request during a load is taken for a redirect, so the count and state stay as
            // they are.
            if (loadCount_ != 1) {
                Log::line("MLTWebViewDelegate: Detected redirect when loadCount={}", loadCount_);
            }
            break;
    }
}

void MLTUIWebViewDelegate::webViewDidStartLoad(UIWebView& webView) {
    switch (state_) {
        case State::Idle:
            return;
        case State::AwaitingStart:
            if (loadCount_ != 0) {
                Log::line("MLTWebViewDelegate: Unexpected loadCount in didStart. count={}",
                          loadCount_);
            }
            loadCount_ = 1;
            state_ = State::Loading;
            break;
        case State::Loading:
            // Further starts, such as those of frames, are counted but not forwarded.
            ++loadCount_;
            return;
        case State::Aborted:
            // A start after a cancellation resumes tracking. If the only open load was cancelled,
            // the count went from 1 to 0 and returns to 1 here, and the delegate hears of a start
            // again.
            ++loadCount_;
            state_ = State::Loading;
            break;
    }
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidStartLoad(webView);
    }
}

void MLTUIWebViewDelegate::webViewDidFinishLoad(UIWebView& webView) {
    switch (state_) {
        case State::Idle:
        case State::Aborted:
            return;
        case State::AwaitingStart:
            Log::line("MLTWebViewDelegate: Unexpected didFinish while waiting for load start.");
            return;
        case State::Loading:
            // For a page with one frame the count reaches 2; the first finish lowers it to 1 and
            // stops here, the second reaches 0 and is forwarded.
            if (--loadCount_ != 0) {
                return;
            }
            state_ = State::Idle;
            break;
    }
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidFinishLoad(webView);
    }
}

void MLTUIWebViewDelegate::webViewDidFailLoadWithError(UIWebView& webView, const WebError& error) {
    const bool cancelled = error.code == kWebErrorCancelled;
    switch (state_) {
        case State::Idle:
        case State::Aborted:
            return;
        case State::AwaitingStart:
            // Cancelling before the first start leaves Aborted rather than Idle, so that a later
            // start is still picked up.
            state_ = cancelled ? State::Aborted : State::Idle;
            break;
        case State::Loading:
            if (cancelled) {
                // Only the cancelled load is taken off the count, and the delegate is told of the
                // cancellation.
                --loadCount_;
                state_ = State::Aborted;
                break;
            }
            // A frame that failed while the page goes on loading is not the page's failure.
            if (std::exchange(loadCount_, -1) != 1) {
                return;
            }
            state_ = State::Idle;
            break;
    }
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidFailLoadWithError(webView, error);
    }
}

bool MLTUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(const UrlRequest* request,
                                                                          const UrlRequest* other) {
    // The web view may have no current request yet; its first page load then counts as different
    // and is tracked.
    if (request == nullptr || other == nullptr) {
        return false;
    }
    return withoutFragment(request->url.absoluteString()) ==
           withoutFragment(other->url.absoluteString());
}

std::string MLTUIWebViewDelegate::evalForCurrentURL(UIWebView& webView) {
    return webView.stringByEvaluatingJavaScriptFromString("location.href");
}

bool MLTUIWebViewDelegate::shouldLoadRequest(const UrlRequest& request) {
    const std::string& scheme = request.url.scheme();
    return contains(kHandedOnSchemes, scheme) || contains(kLoadableSchemes, scheme);
}

}  // namespace marlet
