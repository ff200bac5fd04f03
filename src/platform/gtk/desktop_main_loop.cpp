#include "platform/gtk/desktop_main_loop.h"

#include <glib.h>

#include <utility>

namespace marlet {

struct DesktopMainLoop::Timer {
    DesktopMainLoop* loop;
    Task task;
    unsigned source = 0;
};

namespace {

// A source that is ready only when its ready time says so; dispatching runs its callback.
GSourceFuncs kDrainFuncs{
    .prepare = nullptr,
    .check = nullptr,
    .dispatch = [](GSource* /*source*/, GSourceFunc callback, gpointer data) -> gboolean {
        return callback(data);
    },
    .finalize = nullptr,
    .closure_callback = nullptr,
    .closure_marshal = nullptr,
};

}  // namespace

DesktopMainLoop::DesktopMainLoop()
    : mainThread_(std::this_thread::get_id()),
      loop_(g_main_loop_new(nullptr, FALSE)),
      drainSource_(g_source_new(&kDrainFuncs, sizeof(GSource))) {
    // One source for the loop's life: posting only marks it ready, which is cheaper than a new
    // idle source per task.
    g_source_set_priority(drainSource_, G_PRIORITY_DEFAULT);
    g_source_set_callback(drainSource_, &DesktopMainLoop::drain, this, nullptr);
    g_source_attach(drainSource_, nullptr);
}

DesktopMainLoop::~DesktopMainLoop() {
    std::lock_guard lock(mutex_);
    g_source_destroy(drainSource_);
    g_source_unref(drainSource_);
    // Removing a timer's source destroys its Timer (the source's destroy notify).
    for (unsigned source : std::exchange(timerSources_, {})) {
        g_source_remove(source);
    }
    g_main_loop_unref(loop_);
}

bool DesktopMainLoop::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void DesktopMainLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!std::exchange(drainScheduled_, true)) {
        // Thread-safe; wakes the context up.
        g_source_set_ready_time(drainSource_, 0);
    }
}

void DesktopMainLoop::postAfter(Duration delay, Task task) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    auto* timer = new Timer{this, std::move(task)};
    std::lock_guard lock(mutex_);
    timer->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds > 0 ? static_cast<guint>(milliseconds) : 0U,
        &DesktopMainLoop::fire, timer, [](gpointer data) { delete static_cast<Timer*>(data); });
    timerSources_.insert(timer->source);
}

void DesktopMainLoop::run() {
    g_main_loop_run(loop_);
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void DesktopMainLoop::quit() {
    g_main_loop_quit(loop_);
}

int DesktopMainLoop::drain(void* self) {
    auto* loop = static_cast<DesktopMainLoop*>(self);
    std::deque<Task> tasks;
    {
        std::lock_guard lock(loop->mutex_);
        tasks.swap(loop->tasks_);
        loop->drainScheduled_ = false;
        g_source_set_ready_time(loop->drainSource_, -1);
    }
    for (Task& task : tasks) {
        loop->runTask(task);
    }
    return G_SOURCE_CONTINUE;
}

int DesktopMainLoop::fire(void* data) {
    auto* timer = static_cast<Timer*>(data);
    {
        std::lock_guard lock(timer->loop->mutex_);
        timer->loop->timerSources_.erase(timer->source);
    }
    timer->loop->runTask(timer->task);
    return G_SOURCE_REMOVE;
}

void DesktopMainLoop::runTask(Task& task) {
    // An exception must not unwind through GLib's C frames: it ends the loop instead.
    try {
        task();
    } catch (...) {
        if (!failure_) {
            failure_ = std::current_exception();
        }
        quit();
    }
}

}  // namespace marlet
