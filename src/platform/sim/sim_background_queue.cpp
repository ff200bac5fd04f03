/*
 * Passes tasks to a thread pool, or stores them while held; one mutex guards both the flag and the
 * store.
 */
#include "platform/sim/sim_background_queue.h"

#include <thread>

namespace marlet {

void SimBackgroundQueue::run(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            heldTasks_.push_back(std::move(task));
            return;
        }
    }
    pool_.run(std::move(task));
}

void SimBackgroundQueue::setHeld(bool held) {
    std::lock_guard lock(mutex_);
    // Ending the hold does not start tasks already stored; they still wait for runHeld().
    held_ = held;
}

std::size_t SimBackgroundQueue::runHeld() {
    std::deque<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but run without it, so a task may itself call run().
        tasks.swap(heldTasks_);
    }
    std::thread worker([&tasks] {
        for (auto& task : tasks) {
            task();
        }
    });
    worker.join();
    return tasks.size();
}

std::size_t SimBackgroundQueue::heldCount() const {
    std::lock_guard lock(mutex_);
    return heldTasks_.size();
}

}  // namespace marlet
