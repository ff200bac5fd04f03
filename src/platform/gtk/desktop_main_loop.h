#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/main_loop.h"

typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace marlet {

// The main loop on GLib's default main context, the one GTK and WebKit dispatch on. The thread
// that makes it is the main thread. Posted tasks wait in one queue that one source of the loop's
// own drains whenever it is made ready, so they run first in, first out, and a task posted
// while the queue drains runs in a later turn.
class DesktopMainLoop final : public MainLoop {
  public:
    DesktopMainLoop();
    ~DesktopMainLoop() override;
    DesktopMainLoop(const DesktopMainLoop&) = delete;
    DesktopMainLoop& operator=(const DesktopMainLoop&) = delete;

    bool isMainThread() const override;
    void post(Task task) override;
    void postAfter(Duration delay, Task task) override;

    // Dispatches events and tasks until quit(); main thread only. A task that throws ends the
    // loop, and run() rethrows its exception.
    void run();
    // Ends run() once the current turn is over. Thread-safe.
    void quit();

  private:
    struct Timer;

    static int drain(void* self);
    static int fire(void* timer);
    void runTask(Task& task);

    const std::thread::id mainThread_;
    GMainLoop* loop_;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    GSource* drainSource_;
    bool drainScheduled_ = false;
    std::set<unsigned> timerSources_;
    std::exception_ptr failure_;
};

}  // namespace marlet
