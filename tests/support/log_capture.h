/*
 * Swaps in a log sink that stores lines in memory under a mutex, and puts the former sink back on
 * destruction. The former sink receives nothing meanwhile, and nested captures must end in the
 * reverse order of their creation.
 */
#pragma once

#include "foundation/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace marlet::testing {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
        : previous_(Log::setSink([this](LogKind, std::string_view line) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(line);
          })) {}
    ~LogCapture() { Log::setSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(std::string_view line) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_) {
            if (l == line) return true;
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last so that the mutex and the list exist before the constructor installs the sink
    // that uses them.
    Log::Sink previous_;
};

}  // namespace marlet::testing
