/*
 * Keeps running timers in a map: add stores the start time, and remove sets the end, logs the
 * elapsed time and drops the entry. A duplicate or unknown name is logged and otherwise ignored.
 */
#include "shell/timer.h"

#include "foundation/log.h"
#include "foundation/text_rules.h"

namespace marlet {

void MLTTimerItem::log() const {
    // A timer that has not ended logs 0 ms.
    const Clock::time_point end = ended_.value_or(started_);
    const std::chrono::duration<double, std::milli> elapsed = end - started_;
    Log::line("[MLTTimer][{}] {:f}ms", name_, elapsed.count());
}

MLTTimer& MLTTimer::sharedInstance() {
    static MLTTimer instance;
    return instance;
}

void MLTTimer::add(std::string_view name) {
    std::string key = lowercaseString(name);
    // A second start keeps the first start time; "Total" and "total" are one timer.
    if (items_.contains(key)) {
        Log::line("Timer called '{}' already exists.", name);
        return;
    }
    items_.emplace(std::move(key), MLTTimerItem(std::string(name), now_()));
}

void MLTTimer::remove(std::string_view name) {
    const auto found = items_.find(lowercaseString(name));
    if (found == items_.end()) {
        Log::line("Timer called '{}' does not exist.", name);
        return;
    }
    found->second.setEnded(now_());
    found->second.log();
    items_.erase(found);
}

}  // namespace marlet
