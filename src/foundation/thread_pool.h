#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace marlet {

// The shared background queue: up to a fixed number of worker threads taking tasks first in,
// first out. A worker starts only when a task finds none waiting: most runs of a game queue
// little or nothing, and each idle thread would hold its stack and arena.
// Destruction runs every task still queued (including tasks queued by those tasks), then joins.
class ThreadPool {
  public:
    using Task = std::function<void()>;

    // One thread per core, and at least two so that one slow task does not stall the rest.
    static std::size_t defaultThreadCount();

    explicit ThreadPool(std::size_t threads = defaultThreadCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Thread-safe. A task that throws is logged and does not take its worker down.
    void run(Task task);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::size_t limit_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace marlet
