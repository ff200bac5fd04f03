#pragma once

#include <chrono>
#include <functional>

namespace marlet {

// The application's main thread and its run loop. Work posted from any thread runs later on
// the main thread, never inside the call that posts it.
class MainLoop {
  public:
    using Task = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~MainLoop() = default;

    virtual bool isMainThread() const = 0;
    // Runs the task in a later turn, after the tasks posted before it (first in, first out).
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once the delay has passed.
    virtual void postAfter(Duration delay, Task task) = 0;
};

}  // namespace marlet
