/*
 * Joins a recorded page with a delegate that tests call by hand. Loads and scripts go to page_,
 * which logs them and supplies answers; shouldStartLoad() to failLoad() carry a test's chosen
 * event to the delegate. Loading triggers none of these by itself, so a test plays the whole
 * sequence.
 */
#include "platform/sim/sim_ui_web_view.h"

#include "foundation/json.h"
#include "platform/sim/sim_scroll_view.h"

namespace marlet {

SimUIWebView::SimUIWebView(const Rect& frame, LegacyWebView::FileURLPolicy fileURLPolicy)
    : SimView(frame),
      fileURLPolicy_(std::move(fileURLPolicy)),
      scrollView_(std::make_shared<SimScrollView>(frame.bounds())) {
    addSubview(scrollView_);
}

std::shared_ptr<View> SimUIWebView::scrollView() const {
    return scrollView_;
}

void SimUIWebView::loadRequest(const UrlRequest& request) {
    page_.load(request);
    request_ = request;
}

void SimUIWebView::loadHTMLString(const std::string& string, const std::optional<Url>& baseURL) {
    // request_ is left alone, so request() still gives the last request set.
    page_.loadHTML(string, baseURL);
}

std::string SimUIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    Answer answer = page_.evaluate(script);
    // An error outranks a result given with it.
    if (answer.error || !answer.result || answer.result->isNull()) {
        return {};
    }
    // Strings come back bare; as JSON they would gain quotes. A boolean true takes the JSON route
    // and becomes "true".
    if (const std::string* text = answer.result->string()) {
        return *text;
    }
    Result<std::string> json = writeJson(*answer.result);
    return json ? *json : std::string();
}

std::optional<bool> SimUIWebView::shouldStartLoad(const UrlRequest& request,
                                                  UIWebViewNavigationType navigationType) {
    // Holding the locked pointer keeps the delegate alive for the whole call. No delegate gives
    // nullopt, distinct from a delegate that answers false.
    auto target = delegate();
    if (!target) {
        return std::nullopt;
    }
    return target->webViewShouldStartLoadWithRequest(*this, request, navigationType);
}

bool SimUIWebView::startLoad() {
    auto target = delegate();
    if (target) {
        target->webViewDidStartLoad(*this);
    }
    return target != nullptr;
}

bool SimUIWebView::finishLoad() {
    auto target = delegate();
    if (target) {
        target->webViewDidFinishLoad(*this);
    }
    return target != nullptr;
}

bool SimUIWebView::failLoad(const WebError& error) {
    auto target = delegate();
    if (target) {
        target->webViewDidFailLoadWithError(*this, error);
    }
    return target != nullptr;
}

}  // namespace marlet
