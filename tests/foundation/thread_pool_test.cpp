/*
 * Checks that the pool runs tasks on its own threads and survives one that throws. Destroying a
 * pool waits until all queued work is done, so each test closes a scope around the pool and reads
 * the results after it, with no other synchronisation.
 */
#include "foundation/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/log_capture.h"

namespace marlet {
namespace {

TEST(ThreadPool, HasAtLeastTwoThreadsByDefault) {
    EXPECT_GE(ThreadPool::defaultThreadCount(), 2u);
}

TEST(ThreadPool, DestructionDrainsQueuedWorkIncludingWorkItQueues) {
    std::atomic<int> done{0};
    {
        ThreadPool pool(2);
        // Every tenth task queues one more, so 200 tasks and 20 extra ones make 220. Most are
        // still queued when the destructor starts, and some of the extra ones are added while it
        // drains.
        for (int i = 0; i < 200; ++i) {
            pool.run([&pool, &done, i] {
                if (i % 10 == 0) {
                    pool.run([&done] { ++done; });
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++done;
            });
        }
    }
    EXPECT_EQ(done.load(), 220);
}

TEST(ThreadPool, RunsTasksInParallelOffTheCallingThread) {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> waiting{0};
    {
        ThreadPool pool(2);
        for (int i = 0; i < 2; ++i) {
            pool.run([&] {
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                // Each task waits for the other: only two workers running at once get past.
                ++waiting;
                while (waiting.load() < 2) {
                    std::this_thread::yield();
                }
            });
        }
    }
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadPool, ThrowingTaskIsLoggedAndTheWorkerGoesOn) {
    testing::LogCapture log;
    std::atomic<int> done{0};
    {
        // With a single worker, the second task can only run if that thread outlives the
        // exception.
        ThreadPool pool(1);
        pool.run([] { throw std::runtime_error("disk full"); });
        pool.run([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(log.contains("Background task failed: disk full"));
}

}  // namespace
}  // namespace marlet
