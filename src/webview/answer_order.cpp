#include "webview/answer_order.h"

#include "foundation/log.h"

namespace marlet {

void AnswerOrder::evaluate(const std::string& script, WebView::JavaScriptCompletion completion) {
    if (answersSent_ > answersHandled_ || !waiting_.empty()) {
        waiting_.emplace_back(script, std::move(completion));
        if (waiting_.size() == 1) {
            startWaiting();
        }
        return;
    }
    evaluate_(script, std::move(completion));
}

bool AnswerOrder::takeAnswer() {
    if (!waiting_.empty()) {
        return false;
    }
    ++answersSent_;
    return true;
}

void AnswerOrder::pageReported(std::string_view document, std::uint64_t answersHandled) {
    if (document != document_) {
        // A new document: whatever the old one left unconfirmed it will never confirm.
        document_ = document;
        answersSent_ = 0;
        navigating_ = false;
    }
    answersHandled_ = answersHandled;
    // More than was sent would be the page's mistake; waiting on it would lose evaluations.
    if (answersHandled_ >= answersSent_) {
        answersHandled_ = answersSent_;
        sendWaiting();
    }
}

void AnswerOrder::navigationStarted() {
    navigating_ = true;
}

void AnswerOrder::navigationAbandoned() {
    navigating_ = false;
}

void AnswerOrder::navigationEnded() {
    if (navigating_) {
        navigating_ = false;
        pageGone();
    }
}

void AnswerOrder::pageGone() {
    document_.clear();
    answersSent_ = 0;
    answersHandled_ = 0;
    sendWaiting();
}

void AnswerOrder::startWaiting() {
    const std::uint64_t wait = ++*wait_;
    mainLoop_.postAfter(kLongestWait, [this, current = std::weak_ptr<std::uint64_t>(wait_), wait] {
        const auto alive = current.lock();
        if (!alive || *alive != wait || waiting_.empty()) {
            return;
        }
        Log::line(
            "MLTWKWebViewEngine: the page did not say within {} ms that it handled the bridge's "
            "answers; {} evaluation(s) sent without waiting further",
            kLongestWait.count(), waiting_.size());
        answersHandled_ = answersSent_;
        sendWaiting();
    });
}

void AnswerOrder::sendWaiting() {
    ++*wait_;
    // The evaluations keep their order; none of them can make another one wait.
    for (auto& [script, completion] : std::exchange(waiting_, {})) {
        evaluate_(script, std::move(completion));
    }
}

}  // namespace marlet
