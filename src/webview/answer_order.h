#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/main_loop.h"
#include "platform/web_view.h"

namespace marlet {

// Keeps the answers to the page's command batches in order with the evaluations sent after
// them. WebKitGTK hands a message's answer to the page in a task of its own, so an evaluation
// that follows the answer can run first. So while the page has not said it handled every
// answer sent to it, later evaluations wait here; the page says so with each post, as the
// count of answers its document has handled. A page that never says so (a script of its own
// standing between the bridge and the channel, say) holds nothing back for longer than
// kLongestWait: past it, what waits is sent, and the delay logged. Main thread only.
class AnswerOrder {
  public:
    using Evaluate =
        std::function<void(const std::string& script, WebView::JavaScriptCompletion completion)>;

    static constexpr std::chrono::milliseconds kLongestWait{1000};

    AnswerOrder(MainLoop& mainLoop, Evaluate evaluate)
        : mainLoop_(mainLoop), evaluate_(std::move(evaluate)) {}

    // Evaluates the script now, or once the page has handled every answer sent before it.
    void evaluate(const std::string& script, WebView::JavaScriptCompletion completion);
    // Whether an answer may carry results now (no evaluation waits); if so, it counts as sent
    // to the document that posted last.
    bool takeAnswer();
    // The page posted: its document's token and how many answers that document has handled.
    void pageReported(std::string_view document, std::uint64_t answersHandled);

    // A new page starts loading in the main frame; the old one may still post until it goes.
    void navigationStarted();
    // The load failed before the new page arrived: the old one stays.
    void navigationAbandoned();
    // The load ended: unless the new page has posted already, the answers still counted were
    // the old page's, and nothing waits for them any more.
    void navigationEnded();
    // The page's process ended: none of its answers will be confirmed.
    void pageGone();

  private:
    void sendWaiting();
    // Sends what waits once kLongestWait has passed, unless it went before.
    void startWaiting();

    MainLoop& mainLoop_;
    Evaluate evaluate_;
    std::string document_;
    std::uint64_t answersSent_ = 0;
    std::uint64_t answersHandled_ = 0;
    bool navigating_ = false;
    std::deque<std::pair<std::string, WebView::JavaScriptCompletion>> waiting_;
    // Which wait the pending time-out belongs to; the time-out holds it weakly, so it does
    // nothing once this is gone.
    std::shared_ptr<std::uint64_t> wait_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace marlet
