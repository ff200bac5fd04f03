/*
 * Keeps tasks in a map sorted by due time, then posting number, and runs them only when pumped.
 * Each pumping method ends in runNextDueBy(), which takes out and runs one task. The mutex guards
 * the clock, the numbering and the map.
 */
#include "foundation/manual_main_loop.h"

#include <algorithm>

namespace marlet {

ManualMainLoop::ManualMainLoop() : mainThread_(std::this_thread::get_id()) {}

bool ManualMainLoop::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void ManualMainLoop::post(Task task) {
    postAfter(Duration::zero(), std::move(task));
}

void ManualMainLoop::postAfter(Duration delay, Task task) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero, so nothing is queued for before the current time.
    const TimePoint due = now_ + std::max(delay, Duration::zero());
    tasks_.emplace(Key{due, nextSequence_++}, std::move(task));
}

bool ManualMainLoop::runNext() {
    return runNextDueBy(now());
}

std::size_t ManualMainLoop::runPending() {
    std::size_t count = 0;
    while (runNext()) {
        ++count;
    }
    return count;
}

std::size_t ManualMainLoop::advance(Duration duration) {
    const TimePoint target = now() + std::max(duration, Duration::zero());
    std::size_t count = 0;
    // Tasks posted meanwhile count too: in advance(10), a task run at 4 that posts with delay 5
    // has that one run at 9.
    while (runNextDueBy(target)) {
        ++count;
    }
    std::lock_guard lock(mutex_);
    now_ = target;
    return count;
}

ManualMainLoop::TimePoint ManualMainLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::size_t ManualMainLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

bool ManualMainLoop::runNextDueBy(TimePoint limit) {
    Task task;
    {
        std::lock_guard lock(mutex_);
        const auto first = tasks_.begin();
        if (first == tasks_.end() || first->first.first > limit) {
            return false;
        }
        now_ = std::max(now_, first->first.first);
        task = std::move(first->second);
        tasks_.erase(first);
    }
    // Outside the lock: the task may post more work.
    task();
    return true;
}

}  // namespace marlet
