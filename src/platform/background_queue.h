#pragma once

#include <functional>

namespace marlet {

// The shared background queue: work runs off the main thread, possibly in parallel.
class BackgroundQueue {
  public:
    using Task = std::function<void()>;

    virtual ~BackgroundQueue() = default;

    // Thread-safe; never runs the task inside the call.
    virtual void run(Task task) = 0;
};

}  // namespace marlet
