/*
 * Drives a ManualMainLoop by hand and checks what runs, in which order and at what loop time.
 * Posted work and timers only collect until the test calls runNext, runPending or advance. Time is
 * the loop's own clock, which advance moves, so the timer test needs no real waiting.
 */
#include "foundation/manual_main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace marlet {
namespace {

using namespace std::chrono_literals;

TEST(ManualMainLoop, PostedWorkWaitsForThePumpAndRunsInOrder) {
    ManualMainLoop loop;
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("a");
        // Posted from inside a turn: after everything already queued.
        loop.post([&] { order.push_back("c"); });
    });
    loop.post([&] { order.push_back("b"); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop.pendingCount(), 2u);

    // runNext runs a single item. Running it queues "c" behind "b", so two items are left for
    // runPending, and the next runNext finds nothing and returns false.
    EXPECT_TRUE(loop.runNext());
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    EXPECT_EQ(loop.runPending(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(loop.runNext());
}

TEST(ManualMainLoop, TimersRunWhenTheClockReachesThemInDueOrder) {
    ManualMainLoop loop;
    const auto start = loop.now();
    std::vector<std::string> order;
    std::vector<std::chrono::milliseconds> ranAt;
    auto record = [&](std::string name) {
        // The name is copied because the parameter is gone by the time the timer runs; the rest
        // refers to locals of the test, which outlive the loop's calls.
        return [&, name] {
            order.push_back(name);
            ranAt.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start));
        };
    };
    loop.postAfter(300ms, record("late"));
    loop.postAfter(100ms, record("early"));
    loop.postAfter(100ms, record("early-second"));
    loop.postAfter(-5ms, record("negative"));
    loop.postAfter(50ms, [&] {
        record("chain")();
        // Relative to the time the timer ran, not to the time advance() was called.
        loop.postAfter(100ms, record("chained"));
    });

    EXPECT_EQ(loop.runPending(), 1u);  // only the negative delay is due
    // Moves the clock from 0 to 99ms, so only "chain" at 50ms is due. It schedules "chained" for
    // 50 + 100 = 150ms, which is still ahead.
    EXPECT_EQ(loop.advance(99ms), 1u);
    EXPECT_EQ(loop.now() - start, 99ms);
    // Covers 99ms to 1099ms and runs four timers: two at 100ms in posting order, "chained" at
    // 150ms and "late" at 300ms. Each sees its own due time as now(), not the end of the advance,
    // as ranAt shows.
    EXPECT_EQ(loop.advance(1s), 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"negative", "chain", "early", "early-second",
                                               "chained", "late"}));
    EXPECT_EQ(ranAt,
              (std::vector<std::chrono::milliseconds>{0ms, 50ms, 100ms, 100ms, 150ms, 300ms}));
    EXPECT_EQ(loop.now() - start, 1099ms);
}

TEST(ManualMainLoop, MainThreadIsTheCreatorAndOtherThreadsMayPost) {
    ManualMainLoop loop;
    EXPECT_TRUE(loop.isMainThread());
    // Starts as true so that the check below fails unless the thread really stored false.
    bool otherIsMain = true;
    std::thread([&] {
        otherIsMain = loop.isMainThread();
        for (int i = 0; i < 1000; ++i) {
            loop.post([] {});
        }
    }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_EQ(loop.runPending(), 1000u);
}

}  // namespace
}  // namespace marlet
