/*
 * Runs a real DesktopMainLoop on the test's own thread and records which tasks run and in what
 * order. run() blocks until a task calls quit() or throws, so a task that never came would hang a
 * test rather than fail it.
 */
#include "platform/gtk/desktop_main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace marlet {
namespace {

using namespace std::chrono_literals;

TEST(DesktopMainLoopTest, RunsPostedTasksInOrderAndNeverInsideThePost) {
    DesktopMainLoop loop;
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("first");
        // Posted while the queue drains: a later turn, after what was already queued.
        loop.post([&] { order.push_back("posted by first"); });
        order.push_back("first ends");
    });
    loop.post([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    // Posting the quit from inside a task puts it behind "posted by first", which was queued a
    // turn earlier.
    loop.post([&] { loop.post([&] { loop.quit(); }); });
    loop.run();
    EXPECT_EQ(order,
              (std::vector<std::string>{"first", "first ends", "second", "posted by first"}));
}

TEST(DesktopMainLoopTest, TasksFromOtherThreadsRunOnTheMainThread) {
    DesktopMainLoop loop;
    constexpr int kTasks = 200;
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread poster([&] {
        EXPECT_FALSE(loop.isMainThread());
        for (int i = 0; i < kTasks; ++i) {
            loop.post([&, i] {
                // No lock is needed for allOnMain and seen: while the loop runs, only its tasks
                // touch them.
                allOnMain = allOnMain && loop.isMainThread();
                seen.push_back(i);
                if (i == kTasks - 1) {
                    loop.quit();
                }
            });
        }
    });
    loop.run();
    poster.join();
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(seen.size(), std::size_t{kTasks});
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(DesktopMainLoopTest, DelayedTasksRunInDueOrderAfterTheirDelay) {
    DesktopMainLoop loop;
    std::vector<std::string> order;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    // The longer delay is posted first, so the order of posting alone would give the wrong result.
    loop.postAfter(60ms, [&] {
        order.push_back("later");
        waited = std::chrono::steady_clock::now() - start;
        loop.quit();
    });
    loop.postAfter(20ms, [&] { order.push_back("sooner"); });
    loop.post([&] { order.push_back("now"); });
    loop.run();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "sooner", "later"}));
    EXPECT_GE(waited, 60ms);
}

TEST(DesktopMainLoopTest, ATaskThatThrowsEndsTheLoopAndRunRethrows) {
    DesktopMainLoop loop;
    bool afterRan = false;
    loop.post([] { throw std::logic_error("Got token 3, expected 2"); });
    // Should the loop outlive the exception, this task records it and quits, so the test fails
    // instead of hanging.
    loop.postAfter(200ms, [&] {
        afterRan = true;
        loop.quit();
    });
    EXPECT_THROW(
        {
            try {
                loop.run();
            } catch (const std::logic_error& error) {
                EXPECT_STREQ(error.what(), "Got token 3, expected 2");
                // The inner catch checks the message, and the rethrow lets EXPECT_THROW check the
                // type.
                throw;
            }
        },
        std::logic_error);
    EXPECT_FALSE(afterRan);
}

TEST(DesktopMainLoopTest, TasksStillQueuedAtDestructionNeverRun) {
    bool ran = false;
    {
        DesktopMainLoop loop;
        loop.post([&] { ran = true; });
        loop.postAfter(1ms, [&] { ran = true; });
    }
    DesktopMainLoop next;
    // Running for 20 ms goes well past the 1 ms delay above, so a timer left over from the
    // destroyed loop would have time to fire.
    next.postAfter(20ms, [&] { next.quit(); });
    next.run();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace marlet
