#pragma once

#include "foundation/thread_pool.h"
#include "platform/background_queue.h"

namespace marlet {

// The background queue on a thread pool.
class ThreadPoolQueue final : public BackgroundQueue {
  public:
    explicit ThreadPoolQueue(ThreadPool& pool) : pool_(pool) {}

    void run(Task task) override { pool_.run(std::move(task)); }

  private:
    ThreadPool& pool_;
};

}  // namespace marlet
