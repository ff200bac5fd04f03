/*
 * Checks the log lines and the bookkeeping of MLTTimer. Most tests pass it a clock they move by
 * hand, so the elapsed time is an exact number. The last one uses the shared instance and real
 * time, and can therefore match only the form of the line.
 */
#include "shell/timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "support/log_capture.h"

namespace marlet {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A clock the test moves by hand.
struct FakeClock {
    MLTTimer::Clock::time_point now{};
    MLTTimer::Now function() {
        // Captures this, so the timer sees later changes to now. The clock must outlive the timer,
        // which is why the tests declare it first.
        return [this] { return now; };
    }
};

TEST(TimerTest, StopLogsTheElapsedMillisecondsWithSixDecimals) {
    FakeClock clock;
    MLTTimer timer(clock.function());
    testing::LogCapture log;
    timer.add("TotalPluginStartup");
    // 1500 microseconds are 1.5 milliseconds, printed as 1.500000ms.
    clock.now += 1500us;
    timer.remove("TotalPluginStartup");
    timer.add("Device");
    clock.now += 2s;
    timer.remove("Device");
    EXPECT_THAT(log.lines(), ElementsAre("[MLTTimer][TotalPluginStartup] 1.500000ms",
                                         "[MLTTimer][Device] 2000.000000ms"));
    EXPECT_THAT(timer.items(), IsEmpty());
}

TEST(TimerTest, NamesAreCaseInsensitiveAndTheLogShowsTheStartingName) {
    FakeClock clock;
    MLTTimer timer(clock.function());
    testing::LogCapture log;
    timer.add("SplashScreen");
    clock.now += 3ms;
    // Stopping with another spelling still finds the entry, and the line prints the spelling given
    // to add.
    timer.remove("splashscreen");
    EXPECT_THAT(log.lines(), ElementsAre("[MLTTimer][SplashScreen] 3.000000ms"));
}

TEST(TimerTest, StartingTwiceKeepsTheFirstStart) {
    FakeClock clock;
    MLTTimer timer(clock.function());
    testing::LogCapture log;
    timer.add("Device");
    clock.now += 5ms;
    // The refused second start leaves the first one in place, so the result is 5 + 5 = 10 ms and
    // not 5. The message quotes the name of the refused call.
    timer.add("DEVICE");
    clock.now += 5ms;
    timer.remove("Device");
    EXPECT_THAT(log.lines(), ElementsAre("Timer called 'DEVICE' already exists.",
                                         "[MLTTimer][Device] 10.000000ms"));
}

TEST(TimerTest, StoppingAnUnknownNameLogs) {
    MLTTimer timer;
    testing::LogCapture log;
    timer.remove("Never");
    timer.add("Cleared");
    // Clearing writes no line of its own, and the name is unknown afterwards.
    timer.removeAll();
    timer.remove("Cleared");
    EXPECT_THAT(log.lines(), ElementsAre("Timer called 'Never' does not exist.",
                                         "Timer called 'Cleared' does not exist."));
}

TEST(TimerTest, SharedInstanceMeasuresRealTime) {
    testing::LogCapture log;
    // The shared instance lives as long as the process, so entries left by earlier code are
    // dropped first.
    MLTTimer::clearAll();
    MLTTimer::start("Shared");
    MLTTimer::stop("Shared");
    // Has to be fatal, because the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_TRUE(
        std::regex_match(log.lines()[0], std::regex(R"(\[MLTTimer\]\[Shared\] \d+\.\d{6}ms)")))
        << log.lines()[0];
    EXPECT_EQ(&MLTTimer::sharedInstance(), &MLTTimer::sharedInstance());
}

}  // namespace
}  // namespace marlet
