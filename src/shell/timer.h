#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// One named time measurement.
class MLTTimerItem {
  public:
    using Clock = std::chrono::steady_clock;

    MLTTimerItem(std::string name, Clock::time_point started)
        : name_(std::move(name)), started_(started) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Clock::time_point started() const { return started_; }
    void setStarted(Clock::time_point started) { started_ = started; }
    const std::optional<Clock::time_point>& ended() const { return ended_; }
    void setEnded(std::optional<Clock::time_point> ended) { ended_ = ended; }

    // Logs the name and the milliseconds from start to end.
    void log() const;

  private:
    std::string name_;
    Clock::time_point started_;
    std::optional<Clock::time_point> ended_;
};

// Named stopwatches for timing start-up steps; names are case-insensitive. Main thread only:
// the entries have no lock.
class MLTTimer {
  public:
    using Clock = MLTTimerItem::Clock;
    using Now = std::function<Clock::time_point()>;
    using Items = std::map<std::string, MLTTimerItem, std::less<>>;

    explicit MLTTimer(Now now = &Clock::now) : now_(std::move(now)) {}

    static MLTTimer& sharedInstance();
    static void start(std::string_view name) { sharedInstance().add(name); }
    static void stop(std::string_view name) { sharedInstance().remove(name); }
    static void clearAll() { sharedInstance().removeAll(); }

    void add(std::string_view name);
    void remove(std::string_view name);
    void removeAll() { items_.clear(); }

    // Keyed by the lower-cased name.
    const Items& items() const { return items_; }

  private:
    Now now_;
    Items items_;
};

}  // namespace marlet
