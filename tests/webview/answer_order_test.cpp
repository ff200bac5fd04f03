// Evaluations wait behind answers the page has not confirmed, and never longer than the page
// that could confirm them lives.
#include "webview/answer_order.h"

#include "foundation/manual_main_loop.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the ordering of evaluations against answers with a hand-moved clock and records the
// scripts let through, in order. The tests play the page's side: they report a document's name
// with the number of answers it has confirmed, take answers, and check which evaluations were
// released. The loop and the list stand before the order object because it refers to both.
struct Recorder {
    ManualMainLoop loop;
    std::vector<std::string> evaluated;
    AnswerOrder order{loop, [this](const std::string& script, WebView::JavaScriptCompletion) {
                          evaluated.push_back(script);
                      }};
};

TEST(AnswerOrder, EvaluationsWaitForTheAnswersSentBeforeThemInOrder) {
    Recorder page;
    page.order.pageReported("doc", 0);
    page.order.evaluate("a", nullptr);
    // True means the answer may go directly; it then counts as unconfirmed. Two are taken here, so
    // "b" and "c" need a count of 2: the report of 1 releases neither.
    EXPECT_TRUE(page.order.takeAnswer());
    EXPECT_TRUE(page.order.takeAnswer()) << "answers among themselves keep their order";
    page.order.evaluate("b", nullptr);
    page.order.evaluate("c", nullptr);
    EXPECT_THAT(page.evaluated, ElementsAre("a"));
    page.order.pageReported("doc", 1);
    EXPECT_THAT(page.evaluated, ElementsAre("a")) << "one answer is still on its way";
    page.order.pageReported("doc", 2);
    EXPECT_THAT(page.evaluated, ElementsAre("a", "b", "c"));
    page.order.evaluate("d", nullptr);
    EXPECT_THAT(page.evaluated, ElementsAre("a", "b", "c", "d"));
}

TEST(AnswerOrder, WhileAnEvaluationWaitsResultsGoByEvaluationBehindIt) {
    Recorder page;
    page.order.pageReported("doc", 0);
    ASSERT_TRUE(page.order.takeAnswer());
    page.order.evaluate("event", nullptr);
    // Refused, because an answer sent directly would overtake "event". The refused one is not
    // counted, so a report of 1 is enough to release both scripts below.
    EXPECT_FALSE(page.order.takeAnswer());
    page.order.evaluate("results", nullptr);
    page.order.pageReported("doc", 1);
    EXPECT_THAT(page.evaluated, ElementsAre("event", "results"));
}

// An answer is outstanding and "late" waits; what happens next decides whether it may go.
TEST(AnswerOrder, WhatEndsTheWait) {
    // Each case gives the step that follows and whether "late" has been evaluated once that step
    // is done.
    const struct {
        const char* name;
        std::function<void(AnswerOrder&)> then;
        bool sent;
    } cases[] = {
        {"the page confirms", [](AnswerOrder& o) { o.pageReported("old", 1); }, true},
        {"the page confirms more than was sent", [](AnswerOrder& o) { o.pageReported("old", 5); },
         true},
        {"the page posts without confirming", [](AnswerOrder& o) { o.pageReported("old", 0); },
         false},
        {"another document posts", [](AnswerOrder& o) { o.pageReported("new", 0); }, true},
        {"a load starts", [](AnswerOrder& o) { o.navigationStarted(); }, false},
        {"a load ends without the new document posting",
         [](AnswerOrder& o) {
             // A start alone releases nothing, and the old document's report of 0 confirms
             // nothing. The end of the load releases "late", since the answer it waits for
             // belonged to the document now replaced.
             o.navigationStarted();
             o.pageReported("old", 0);  // the old page still runs while the new one loads
             o.navigationEnded();
         },
         true},
        {"a load fails before the new page arrives",
         [](AnswerOrder& o) {
             // Abandoning the load cancels its start, so the end that follows must not be taken as
             // the old page's departure: that page can still confirm.
             o.navigationStarted();
             o.navigationAbandoned();
             o.navigationEnded();
         },
         false},
        {"the page's process ends", [](AnswerOrder& o) { o.pageGone(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, brought to the same state: one answer unconfirmed and
        // one evaluation behind it.
        Recorder page;
        page.order.pageReported("old", 0);
        ASSERT_TRUE(page.order.takeAnswer());
        page.order.evaluate("late", nullptr);
        c.then(page.order);
        EXPECT_EQ(page.evaluated, c.sent ? std::vector<std::string>{"late"}
                                         : std::vector<std::string>{});
    }
}

TEST(AnswerOrder, TheNewDocumentsOwnAnswersStillHoldAfterItsLoadEnds) {
    Recorder page;
    page.order.navigationStarted();
    // The new document reports before its load ends, so the answer taken next is its own. The end
    // of the load must not drop that wait; its report of 1 does.
    page.order.pageReported("new", 0);
    ASSERT_TRUE(page.order.takeAnswer());
    page.order.evaluate("late", nullptr);
    page.order.navigationEnded();
    EXPECT_THAT(page.evaluated, IsEmpty());
    page.order.pageReported("new", 1);
    EXPECT_THAT(page.evaluated, ElementsAre("late"));
}

// A page that never tells its count (a script of its own between the bridge and the channel)
// delays evaluations, but loses none.
TEST(AnswerOrder, NothingWaitsLongerThanTheLongestWait) {
    testing::LogCapture log;
    Recorder page;
    page.order.pageReported("doc", 0);
    ASSERT_TRUE(page.order.takeAnswer());
    page.order.evaluate("first", nullptr);
    // The clock stands at 500 when the first wait is confirmed. The second wait starts there and
    // runs out at 1500, after 1000 ms.
    page.loop.advance(std::chrono::milliseconds(500));
    page.order.pageReported("doc", 1);
    EXPECT_THAT(page.evaluated, ElementsAre("first"));
    // A new wait starts: the time-out of the first one does not end it.
    ASSERT_TRUE(page.order.takeAnswer());
    page.order.evaluate("second", nullptr);
    page.order.evaluate("third", nullptr);
    // This reaches 1499, well past 1000, where a time-out left over from the first wait would have
    // released "second" too early.
    page.loop.advance(std::chrono::milliseconds(999));
    EXPECT_THAT(page.evaluated, ElementsAre("first"));
    page.loop.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(page.evaluated, ElementsAre("first", "second", "third"));
    // Exactly one line is expected: the two are "second" and "third". "first" was released by a
    // confirmation, which logs nothing.
    EXPECT_THAT(log.lines(),
                ElementsAre(HasSubstr("2 evaluation(s) sent without waiting further")));
}

}  // namespace
}  // namespace marlet
