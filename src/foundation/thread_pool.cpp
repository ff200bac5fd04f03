/*
 * Runs queued tasks on worker threads that are started on demand, up to a limit. The queue, the
 * idle count and the stop flag are shared under one mutex, and workers sleep on a condition
 * variable until there is a task or the pool stops.
 */
#include "foundation/thread_pool.h"

#include <algorithm>
#include <exception>

#include "foundation/log.h"

namespace marlet {

std::size_t ThreadPool::defaultThreadCount() {
    // The standard lets hardware_concurrency return 0 when the count is unknown; the minimum
    // covers that too.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

// With a limit of 0 no worker would ever start and queued tasks would never run.
ThreadPool::ThreadPool(std::size_t threads) : limit_(std::max<std::size_t>(1, threads)) {
    workers_.reserve(limit_);
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the lock, which workers need to finish; the vector no longer grows once
    // stopping is set.
    for (auto& worker : workers_) {
        worker.join();
    }
}

void ThreadPool::run(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // Once stopping, the worker running the task that queued this one takes it.
        if (tasks_.size() > idle_ && workers_.size() < limit_ && !stopping_) {
            workers_.emplace_back([this] { work(); });
        }
    }
    wake_.notify_one();
}

void ThreadPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            // Woken with an empty queue means stopping, so queued tasks are taken before a worker
            // leaves.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is released by now, so a task may itself queue others. An exception leaving the
        // thread would end the process.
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
