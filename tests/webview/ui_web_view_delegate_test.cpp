// The legacy engine's load tracking: one start and one finish or failure per page, whatever
// the web view reports for frames, redirects and cancelled loads.
#include "webview/ui_web_view_delegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_ui_web_view.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::LogCapture;
using State = MLTUIWebViewDelegate::State;

// The delegate behind the load tracking: records what reaches it.
class RecordingDelegate : public UIWebViewDelegate {
  public:
    // The request is recorded before the answer is given, so refused decisions show up in calls
    // too.
    bool webViewShouldStartLoadWithRequest(UIWebView&, const UrlRequest& request,
                                           UIWebViewNavigationType) override {
        calls.push_back("decide " + request.url.absoluteString());
        return allow;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
    void webViewDidFailLoadWithError(UIWebView&, const WebError& error) override {
        calls.push_back(fmt::format("fail {} {}", error.code, error.localizedDescription));
    }

    // Calls of all four kinds share one list, so a test can check their order as well as their
    // number.
    std::vector<std::string> calls;
    bool allow = true;
};

constexpr char kPage[] = "file:///app/www/page.html";

// The main document is the request's own URL, which marks it as the load of a page and not of
// something inside one.
UrlRequest pageRequest(const std::string& url = kPage) {
    UrlRequest request(*Url::parse(url));
    request.mainDocumentURL = request.url;
    return request;
}

// The main document stays kPage, so a request for a different URL looks like a frame or
// sub-resource of that page.
UrlRequest frameRequest(const std::string& url) {
    UrlRequest request(*Url::parse(url));
    request.mainDocumentURL = Url::parse(kPage);
    return request;
}

// Cancelled loads are kept apart from other failures because they lead elsewhere: from a single
// open load, a cancellation ends in Aborted and another failure in Idle.
enum class Event { Decide, Start, Finish, FailCancelled, FailOther };

// Puts the tracker between a simulated web view and the recorder. Events enter through the web
// view, so what the recorder sees is what the tracker chose to pass on.
struct Tracking {
    Tracking()
        : webView(Rect{}, nullptr), tracker(std::make_shared<MLTUIWebViewDelegate>(delegate)) {
        webView.setDelegate(tracker);
    }

    void apply(Event event) {
        switch (event) {
            case Event::Decide:
                // The recorder allows loads by default, so a refusal here would come from the
                // tracker itself.
                EXPECT_EQ(webView.shouldStartLoad(pageRequest(), UIWebViewNavigationType::Other),
                          true);
                break;
            case Event::Start:
                webView.startLoad();
                break;
            case Event::Finish:
                webView.finishLoad();
                break;
            case Event::FailCancelled:
                // This code reaches the recorder as -999, the number in the expected "fail -999
                // cancelled".
                webView.failLoad(WebError{kWebErrorCancelled, "cancelled", std::nullopt});
                break;
            case Event::FailOther:
                webView.failLoad({-1009, "offline", std::nullopt});
                break;
        }
    }

    SimUIWebView webView;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Has to stay below delegate: members are initialised in the order they are declared, and the
    // constructor builds the tracker from delegate.
    std::shared_ptr<MLTUIWebViewDelegate> tracker;
};

// One cell of the state table: the state (and load count) reached by the events before, the
// event, and what follows.
struct Cell {
    const char* name;
    std::vector<Event> before;
    Event event;
    State state;
    // Not settled by the state alone: Idle goes with -1 before the first load and with 0 after a
    // page has finished.
    std::int64_t loadCount;
    // Calls that reach the recorder during the event alone, not during the events before it.
    std::vector<std::string> passedOn;
    std::vector<std::string> logged;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Cell's namespace.
// Failures then show the cell's name instead of a dump of its bytes.
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << cell.name;
}

class StateTableTest : public ::testing::TestWithParam<Cell> {};

// The earlier events only bring the tracker into its state. Their calls are cleared and the log is
// captured after them, so the expectations cover the one event under test.
TEST_P(StateTableTest, EventInStateGivesStateCountCallsAndLog) {
    const Cell& cell = GetParam();
    Tracking tracking;
    for (Event event : cell.before) {
        tracking.apply(event);
    }
    tracking.delegate->calls.clear();
    LogCapture log;
    tracking.apply(cell.event);
    EXPECT_EQ(tracking.tracker->state(), cell.state);
    EXPECT_EQ(tracking.tracker->loadCount(), cell.loadCount);
    EXPECT_EQ(tracking.delegate->calls, cell.passedOn);
    EXPECT_EQ(log.lines(), cell.logged);
}

// What the recorder notes for a decision on pageRequest() with its default URL.
const std::string kDecided = std::string("decide ") + kPage;
using E = Event;
const std::vector<E> kIdle = {};
const std::vector<E> kAwaitingStart = {E::Decide};
const std::vector<E> kLoadingOne = {E::Decide, E::Start};
// Two starts with no finish between them, as a page with one frame reports them; the load count is
// 2.
const std::vector<E> kLoadingTwo = {E::Decide, E::Start, E::Start};
// The cancellation brings the count from 1 back to 0. In Aborted, late finishes and failures are
// swallowed until a new decision or start comes.
const std::vector<E> kAborted = {E::Decide, E::Start, E::FailCancelled};

// The count decides what is passed on. From kLoadingTwo a finish lowers it from 2 to 1 in silence;
// from kLoadingOne it goes from 1 to 0 and the delegate hears "finish". A cancellation is reported
// at once even with two loads open. Where a decision is made, the delegate is asked first, so
// kDecided comes before a made-up failure.
INSTANTIATE_TEST_SUITE_P(
    Cells, StateTableTest,
    ::testing::Values(
        Cell{"IdleDecide", kIdle, E::Decide, State::AwaitingStart, 0, {kDecided}, {}},
        Cell{"IdleStart", kIdle, E::Start, State::Idle, -1, {}, {}},
        Cell{"IdleFinish", kIdle, E::Finish, State::Idle, -1, {}, {}},
        Cell{"IdleCancelled", kIdle, E::FailCancelled, State::Idle, -1, {}, {}},
        Cell{"IdleFailed", kIdle, E::FailOther, State::Idle, -1, {}, {}},
        // A second page load before the first started: a failure is made up for the first.
        Cell{"AwaitingDecide",
             kAwaitingStart,
             E::Decide,
             State::Idle,
             0,
             {kDecided, "fail 1 MLTWebViewDelegate: Navigation started when state=1"},
             {"MLTWebViewDelegate: Navigation started when state=1"}},
        Cell{"AwaitingStart", kAwaitingStart, E::Start, State::Loading, 1, {"start"}, {}},
        Cell{"AwaitingFinish",
             kAwaitingStart,
             E::Finish,
             State::AwaitingStart,
             0,
             {},
             {"MLTWebViewDelegate: Unexpected didFinish while waiting for load start."}},
        Cell{"AwaitingCancelled",
             kAwaitingStart,
             E::FailCancelled,
             State::Aborted,
             0,
             {"fail -999 cancelled"},
             {}},
        Cell{"AwaitingFailed", kAwaitingStart, E::FailOther, State::Idle, 0, {"fail -1009 offline"}, {}},
        // A redirect: quiet with one load open, logged with more.
        Cell{"LoadingOneDecide", kLoadingOne, E::Decide, State::Loading, 1, {kDecided}, {}},
        Cell{"LoadingTwoDecide",
             kLoadingTwo,
             E::Decide,
             State::Loading,
             2,
             {kDecided},
             {"MLTWebViewDelegate: Detected redirect when loadCount=2"}},
        Cell{"LoadingStart", kLoadingOne, E::Start, State::Loading, 2, {}, {}},
        Cell{"LoadingOneFinish", kLoadingOne, E::Finish, State::Idle, 0, {"finish"}, {}},
        Cell{"LoadingTwoFinish", kLoadingTwo, E::Finish, State::Loading, 1, {}, {}},
        Cell{"LoadingOneCancelled",
             kLoadingOne,
             E::FailCancelled,
             State::Aborted,
             0,
             {"fail -999 cancelled"},
             {}},
        Cell{"LoadingTwoCancelled",
             kLoadingTwo,
             E::FailCancelled,
             State::Aborted,
             1,
             {"fail -999 cancelled"},
             {}},
        Cell{"LoadingOneFailed", kLoadingOne, E::FailOther, State::Idle, -1, {"fail -1009 offline"}, {}},
        Cell{"LoadingTwoFailed", kLoadingTwo, E::FailOther, State::Loading, -1, {}, {}},
        Cell{"AbortedDecide", kAborted, E::Decide, State::AwaitingStart, 0, {kDecided}, {}},
        Cell{"AbortedStart", kAborted, E::Start, State::Loading, 1, {"start"}, {}},
        Cell{"AbortedFinish", kAborted, E::Finish, State::Aborted, 0, {}, {}},
        Cell{"AbortedCancelled", kAborted, E::FailCancelled, State::Aborted, 0, {}, {}},
        Cell{"AbortedFailed", kAborted, E::FailOther, State::Aborted, 0, {}, {}}),
    [](const ::testing::TestParamInfo<Cell>& cell) { return std::string(cell.param.name); });

// The count goes 0, 1, 2, 1, 0. Only the step from 0 to 1 passes on a start and only the step back
// to 0 passes on a finish, so the frame's pair stays hidden.
TEST(UIWebViewLoadTracking, APageWithOneFrameReachesTheDelegateAsOneStartAndOneFinish) {
    Tracking tracking;
    for (E event : {E::Decide, E::Start, E::Start, E::Finish, E::Finish}) {
        tracking.apply(event);
    }
    EXPECT_THAT(tracking.delegate->calls, ElementsAre(kDecided, "start", "finish"));
    EXPECT_EQ(tracking.tracker->state(), State::Idle);
}

// The delegate's answer comes before any tracking: the state stays Idle, and the page is not even
// asked for its location.
TEST(UIWebViewLoadTracking, ARefusalOfTheDelegateEndsTheDecisionAndChangesNothing) {
    Tracking tracking;
    tracking.delegate->allow = false;
    EXPECT_EQ(tracking.webView.shouldStartLoad(pageRequest(), UIWebViewNavigationType::LinkClicked),
              false);
    EXPECT_EQ(tracking.tracker->state(), State::Idle);
    EXPECT_THAT(tracking.webView.evaluatedScripts(), IsEmpty());
}

// The recorder allows everything, so the two refusals come from the tracker's own check of the
// scheme. Even an allowed request leaves the state at Idle, since only page loads are tracked.
TEST(UIWebViewLoadTracking, FramesAndSubResourcesAreDecidedByTheirSchemeAlone) {
    const struct {
        const char* url;
        bool loads;
    } cases[] = {
        {"mailto:a@b.example", true},
        {"tel:123", true},
        {"sms:1", true},
        {"data:text/plain,x", true},
        {"blob:file:///x", true},
        {"https://a.example/ad", true},
        {"file:///app/www/f.html", true},
        {"mltfile://localhost/persistent/a", true},
        {"gopher://a.example/", false},
        {"itms-apps://x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A fresh tracker for each case, so that Idle cannot be left over from the one before.
        Tracking tracking;
        EXPECT_EQ(
            tracking.webView.shouldStartLoad(frameRequest(c.url), UIWebViewNavigationType::Other),
            c.loads);
        EXPECT_EQ(tracking.tracker->state(), State::Idle);
    }
}

// By its main document alone this request would pass for a frame. Being the web view's current
// request makes it a page load all the same, as on a reload.
TEST(UIWebViewLoadTracking, TheWebViewsOwnRequestIsAPageLoadWhateverItsMainDocument) {
    Tracking tracking;
    UrlRequest current(*Url::parse(kPage));
    current.mainDocumentURL = Url::parse("file:///elsewhere.html");
    tracking.webView.setRequest(current);
    // The page reports the very URL being requested, which marks a repeated load and not a jump
    // within the page.
    tracking.webView.queueAnswer({Value(kPage), std::nullopt});
    EXPECT_EQ(tracking.webView.shouldStartLoad(*tracking.webView.request(),
                                               UIWebViewNavigationType::Reload),
              true);
    EXPECT_EQ(tracking.tracker->state(), State::AwaitingStart);
}

// The two URLs differ only after the '#', so the tracker asks the page where it is. If
// location.href is still the plain page, this is a jump and no start will follow; waiting for one
// would leave the tracker stuck in AwaitingStart. If it already ends in #section, the same URL is
// loading again.
TEST(UIWebViewLoadTracking, AnotherFragmentOfTheSameDocumentIsNoNewLoadUnlessTheSameURLLoadsAgain) {
    const std::string section = std::string(kPage) + "#section";
    const struct {
        const char* name;
        std::string locationHref;
        State state;
    } cases[] = {
        {"other fragment", kPage, State::Idle},
        {"same URL again", section, State::AwaitingStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tracking tracking;
        tracking.webView.setRequest(pageRequest());
        tracking.webView.queueAnswer({Value(c.locationHref), std::nullopt});
        EXPECT_EQ(tracking.webView.shouldStartLoad(pageRequest(section),
                                                   UIWebViewNavigationType::LinkClicked),
                  true);
        // One question to the page for each decision, and no other script.
        EXPECT_THAT(tracking.webView.evaluatedScripts(), ElementsAre("location.href"));
        EXPECT_EQ(tracking.tracker->state(), c.state);
    }
}

// In "#a?b" the question mark belongs to the fragment, so cutting at the '#' removes it too. A
// missing request equals nothing, not even another missing one.
TEST(UIWebViewLoadTracking, RequestsAreEqualUpToTheirFragmentsAndNeverWithoutOne) {
    const UrlRequest page = pageRequest();
    const UrlRequest section = pageRequest(std::string(kPage) + "#a?b");
    const UrlRequest other = pageRequest("file:///app/www/other.html#a");
    EXPECT_TRUE(
        MLTUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(&page, &section));
    EXPECT_FALSE(
        MLTUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(&page, &other));
    EXPECT_FALSE(
        MLTUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(&page, nullptr));
    EXPECT_FALSE(
        MLTUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(nullptr, nullptr));
}

TEST(UIWebViewLoadTracking, WithItsDelegateGoneItStillTracksAndPassesNothingOn) {
    Tracking tracking;
    // From here on there is nobody to pass calls to. The state must still go through AwaitingStart
    // and Loading back to Idle, or the next page load would be judged from a stale state.
    tracking.delegate.reset();
    tracking.apply(Event::Decide);
    tracking.apply(Event::Start);
    EXPECT_EQ(tracking.tracker->state(), State::Loading);
    tracking.apply(Event::Finish);
    EXPECT_EQ(tracking.tracker->state(), State::Idle);
}

}  // namespace
}  // namespace marlet
