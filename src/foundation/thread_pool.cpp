/*
 * Runs queued tasks on a fixed set of threads. run() appends to the queue and wakes a worker, and
 * each worker loops in work(), taking the front task under the mutex and running it outside. The
 * destructor sets the stop flag and joins once the queue is drained.
 */
#include "foundation/thread_pool.h"

#include <algorithm>
#include <exception>

#include "foundation/log.h"

namespace marlet {

std::size_t ThreadPool::defaultThreadCount() {
    // hardware_concurrency may return 0 when the count is unknown; the minimum covers that too.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(std::size_t threads) {
    // A request for 0 threads still gets one, since otherwise queued tasks would never run.
    workers_.reserve(std::max<std::size_t>(1, threads));
    for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

void ThreadPool::run(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Woken with an empty queue means stopping. While tasks remain, a stopping pool keeps
            // taking them.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is released by now, so a task may call run() itself. An exception leaving the
        // thread function would terminate the process.
        try {
            task();
        } catch (const std::exception& error) {
            Log::line("Background task failed: {}", error.what());
        } catch (...) {
            Log::line("Background task failed with an unknown exception.");
        }
    }
}

}  // namespace marlet
