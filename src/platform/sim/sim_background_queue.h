#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "foundation/thread_pool.h"
#include "platform/background_queue.h"

namespace marlet {

// The background queue on real threads. While held, tasks wait until runHeld() so that a test
// can look at the moment between "sent to the background" and "done".
class SimBackgroundQueue final : public BackgroundQueue {
  public:
    void run(Task task) override;

    void setHeld(bool held);
    // Runs the held tasks, in order, on another thread, and waits for them.
    std::size_t runHeld();
    std::size_t heldCount() const;

  private:
    mutable std::mutex mutex_;
    bool held_ = false;
    std::deque<Task> heldTasks_;
    ThreadPool pool_{2};
};

}  // namespace marlet
