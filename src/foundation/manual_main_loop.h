#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/main_loop.h"

namespace marlet {

// A main loop that runs nothing by itself: tests pump it, so "at once" and "in a later turn"
// can be told apart. Time is a fake clock that only advance() moves. Posting is thread-safe;
// pumping belongs to the thread that created the loop, which is its main thread.
class ManualMainLoop final : public MainLoop {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    ManualMainLoop();

    bool isMainThread() const override;
    void post(Task task) override;
    void postAfter(Duration delay, Task task) override;

    // Runs the earliest task that is due; false when none is.
    bool runNext();
    // Runs due tasks in order, including those they post that are due at once, until none is
    // left. Returns how many ran.
    std::size_t runPending();
    // Moves the clock forward by the duration; each timer that comes due runs with the clock set
    // to its due time, in due order (posting order among equal times). Returns how many ran.
    std::size_t advance(Duration duration);

    TimePoint now() const;
    // Every task still queued, due or not.
    std::size_t pendingCount() const;

  private:
    using Key = std::pair<TimePoint, std::uint64_t>;

    // Runs the earliest task due at or before the limit, first moving the clock to its time.
    bool runNextDueBy(TimePoint limit);

    const std::thread::id mainThread_;
    mutable std::mutex mutex_;
    TimePoint now_{};
    std::uint64_t nextSequence_ = 0;
    std::map<Key, Task> tasks_;
};

}  // namespace marlet
