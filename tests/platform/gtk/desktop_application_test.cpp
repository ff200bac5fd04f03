/*
 * Drives a DesktopApplication through launch, window events, URLs, memory warnings and
 * termination, and checks what it announces and in which order. The fixture observes the
 * life-cycle notifications on its own centre and adds a short name for each to a list, with
 * "(quit)" added by the termination handler. take() empties that list, so a check sees only what
 * came since the last one. Time and main-loop turns are moved by hand, which lets the tests look
 * just before and at a deadline.
 */
#include "platform/gtk/desktop_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/manual_main_loop.h"
#include "foundation/notification_center.h"
#include "platform/application_delegate.h"
#include "platform/application_notifications.h"
#include "platform/sim/sim_view_factory.h"
#include "platform/view_controller.h"

namespace marlet {
namespace {

class NullDelegate final : public ApplicationDelegate {
  public:
    bool applicationDidFinishLaunchingWithOptions(const Dictionary&) override { return true; }
    bool applicationOpenURL(const std::optional<Url>& url, const std::optional<std::string>&,
                            const std::optional<Value>&) override {
        // A missing URL is recorded as "none" and refused, so the list also shows calls that came
        // without one.
        opened.push_back(url ? url->absoluteString() : "none");
        return url.has_value();
    }
    std::uint32_t applicationSupportedInterfaceOrientationsForWindow(const Window*) override {
        return 30;
    }
    void applicationDidReceiveMemoryWarning() override { ++memoryWarnings; }

    std::vector<std::string> opened;
    int memoryWarnings = 0;
};

// A root view controller whose page settles when the test says so.
class SettlingController final : public ViewController {
  public:
    using ViewController::ViewController;
    // Keeps the callback instead of calling it, so the application goes on waiting until the test
    // answers or the time runs out.
    void settleBeforeTermination(std::function<void()> done) override { pending = std::move(done); }
    std::function<void()> pending;
};

// What the page hears of each window event, in short names.
class DesktopApplicationTest : public ::testing::Test {
  protected:
    DesktopApplicationTest() {
        const std::pair<const char*, const char*> names[] = {
            {UIApplicationWillResignActiveNotification, "resign"},
            {UIApplicationDidEnterBackgroundNotification, "background"},
            {UIApplicationWillEnterForegroundNotification, "foreground"},
            {UIApplicationDidBecomeActiveNotification, "active"},
            {UIApplicationWillTerminateNotification, "terminate"},
            {UIApplicationDidReceiveMemoryWarningNotification, "memory"},
        };
        for (const auto& [name, shortName] : names) {
            // The handler copies the pointer to the literal, which outlives the local array. The
            // observers are not tied to application_: the settling test makes its own applications
            // on this centre and hears them through the same list.
            tokens_.push_back(center_.addObserver(
                name, nullptr,
                [this, shortName](const Notification&) { events_.push_back(shortName); }));
        }
        application_.setTerminationHandler([this] { events_.push_back("(quit)"); });
    }

    // Returns what has been recorded and leaves the list empty for the next step.
    std::vector<std::string> take() { return std::exchange(events_, {}); }

    NotificationCenter center_;
    ManualMainLoop mainLoop_;
    std::vector<NotificationCenter::Token> tokens_;
    // Declared after the centre and the loop because members are built in that order and this
    // initialiser uses both.
    DesktopApplication application_{center_, mainLoop_};
    std::shared_ptr<NullDelegate> delegate_ = std::make_shared<NullDelegate>();
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(DesktopApplicationTest, LaunchedApplicationIsActive) {
    EXPECT_TRUE(application_.launch(delegate_, {}));
    // Launching posts only "active"; "foreground" is kept for coming back from the background.
    EXPECT_EQ(take(), Events{"active"});
    EXPECT_EQ(application_.state(), DesktopApplication::State::Active);
    EXPECT_EQ(application_.delegate(), delegate_);
}

TEST_F(DesktopApplicationTest, WindowEventsBecomeTheLifeCycleInThePhonesOrder) {
    application_.launch(delegate_, {});
    // Drops the "active" of the launch, so that the next check starts from an empty list.
    take();

    application_.windowFocusChanged(false);
    EXPECT_EQ(take(), Events{"resign"});
    application_.windowFocusChanged(true);
    EXPECT_EQ(take(), Events{"active"});

    // Minimised with the focus: resigns first. The focus leaving as well changes nothing.
    application_.windowMinimisedChanged(true);
    application_.windowFocusChanged(false);
    EXPECT_EQ(take(), (Events{"resign", "background"}));
    EXPECT_EQ(application_.state(), DesktopApplication::State::Background);

    application_.windowMinimisedChanged(false);
    application_.windowFocusChanged(true);
    // Checked after both calls, so the test fixes the order of the two events but not which call
    // brings which.
    EXPECT_EQ(take(), (Events{"foreground", "active"}));

    // The focus coming back to a minimised window restores it too.
    application_.windowMinimisedChanged(true);
    take();
    application_.windowFocusChanged(true);
    EXPECT_EQ(take(), (Events{"foreground", "active"}));
}

TEST_F(DesktopApplicationTest, ClosingLeavesTheForegroundThenTerminatesOnce) {
    application_.launch(delegate_, {});
    take();
    application_.terminate();
    // No root view controller has been set, so nothing has to settle and the whole sequence runs
    // inside terminate().
    EXPECT_EQ(take(), (Events{"resign", "background", "terminate", "(quit)"}));
    application_.terminate();
    application_.windowFocusChanged(true);
    // Once ended, the application ignores both a second terminate() and the focus coming back;
    // otherwise "(quit)" or "active" would show here.
    EXPECT_EQ(take(), Events{});
}

TEST_F(DesktopApplicationTest, TerminatingWaitsForThePageToSettleAtMostTheSettleTime) {
    SimViewFactory views(mainLoop_);
    auto root = std::make_shared<SettlingController>(views);
    for (bool settles : {true, false}) {
        SCOPED_TRACE(settles ? "settles" : "never settles");
        // Each round needs a new application, since a terminated one stays ended. The root
        // controller is shared, so its callback must be used up before the next round begins.
        DesktopApplication application(center_, mainLoop_);
        application.setRootViewController([root] { return root; });
        application.setTerminationHandler([this] { events_.push_back("(quit)"); });
        application.launch(delegate_, {});
        take();
        application.terminate();
        // The application leaves the foreground at once; only "terminate" and "(quit)" wait for
        // the page.
        EXPECT_EQ(take(), (Events{"resign", "background"}));
        // Stops the test here if nobody asked the page, because calling an empty std::function
        // throws.
        ASSERT_TRUE(root->pending);
        // Window events meanwhile change nothing, nor does a second way out.
        application.windowFocusChanged(true);
        application.windowMinimisedChanged(false);
        application.terminate();
        EXPECT_EQ(take(), Events{});
        if (settles) {
            // Moves the callback out before running it, so pending is empty afterwards and the
            // late answer below is skipped in this round.
            std::exchange(root->pending, nullptr)();
        } else {
            // One millisecond short of the limit nothing may happen; the next millisecond must end
            // the wait.
            mainLoop_.advance(DesktopApplication::kSettleTime - std::chrono::milliseconds(1));
            EXPECT_EQ(take(), Events{});
            mainLoop_.advance(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(take(), (Events{"terminate", "(quit)"}));
        // A late answer, or the time running out after it, ends nothing twice.
        mainLoop_.advance(DesktopApplication::kSettleTime);
        // Only the round that never settled still holds its callback here, and calling it plays
        // the late answer.
        if (root->pending) {
            std::exchange(root->pending, nullptr)();
        }
        EXPECT_EQ(take(), Events{});
    }
}

TEST_F(DesktopApplicationTest, TerminatingBeforeLaunchDoesNothing) {
    application_.terminate();
    EXPECT_EQ(take(), Events{});
    // Without a launch even the termination handler stays silent, and the state does not move.
    EXPECT_EQ(application_.state(), DesktopApplication::State::NotRunning);
}

TEST_F(DesktopApplicationTest, ClosingFromTheBackgroundOnlyTerminates) {
    application_.launch(delegate_, {});
    application_.windowMinimisedChanged(true);
    // Minimising has already posted "resign" and "background"; they are dropped here, and
    // terminate() must not post them again.
    take();
    application_.terminate();
    EXPECT_EQ(take(), (Events{"terminate", "(quit)"}));
}

TEST_F(DesktopApplicationTest, ClosedApplicationEndsOnceItsBackgroundTasksHaveEnded) {
    application_.launch(delegate_, {});
    take();
    const auto first = application_.beginBackgroundTaskWithExpirationHandler(nullptr);
    const auto second = application_.beginBackgroundTaskWithExpirationHandler(nullptr);
    EXPECT_NE(first, second);
    application_.terminate();
    // "terminate" is posted although two tasks are open; only "(quit)" is held back until the last
    // has ended.
    EXPECT_EQ(take(), (Events{"resign", "background", "terminate"}));

    application_.endBackgroundTask(first);
    // Ending the same task twice must count once. A plain counter would drop from 2 to 0 here and
    // quit while the second task is still running.
    application_.endBackgroundTask(first);
    EXPECT_EQ(take(), Events{});
    // Ended from a background thread: in a turn of the main loop.
    std::thread([this, second] { application_.endBackgroundTask(second); }).join();
    // The thread has been joined, so its call is complete; the empty list shows that quitting
    // waits for the main loop instead of running on the caller's thread.
    EXPECT_EQ(take(), Events{});
    mainLoop_.runPending();
    EXPECT_EQ(take(), Events{"(quit)"});
}

TEST_F(DesktopApplicationTest, BackgroundTaskWhoseTimeIsUpIsEndedAfterItsHandler) {
    application_.launch(delegate_, {});
    application_.beginBackgroundTaskWithExpirationHandler([this] { events_.push_back("expired"); });
    // No time passes between beginning the task and terminating, so the test does not settle from
    // which of the two the limit is counted.
    application_.terminate();
    take();
    mainLoop_.advance(DesktopApplication::kBackgroundTime - std::chrono::seconds(1));
    EXPECT_EQ(take(), Events{});
    mainLoop_.advance(std::chrono::seconds(1));
    // The handler never calls endBackgroundTask, yet "(quit)" follows: once the time is up, the
    // application ends the task itself.
    EXPECT_EQ(take(), (Events{"expired", "(quit)"}));
}

TEST_F(DesktopApplicationTest, OpenUrlAndMemoryWarningsGoThroughTheDelegate) {
    // Before launch there is no delegate to ask, so the answer is false.
    EXPECT_FALSE(application_.openURL(Url::parse("marletlanes://level/3")));
    application_.launch(delegate_, {});
    take();
    EXPECT_TRUE(application_.openURL(Url::parse("marletlanes://level/3")));
    // The URL was opened twice but is listed once, so the call before launch was not kept for
    // later.
    EXPECT_EQ(delegate_->opened, std::vector<std::string>{"marletlanes://level/3"});

    // One warning takes two ways: a call to the delegate and a notification to the observers.
    application_.receiveMemoryWarning();
    EXPECT_EQ(delegate_->memoryWarnings, 1);
    EXPECT_EQ(take(), Events{"memory"});
}

}  // namespace
}  // namespace marlet
