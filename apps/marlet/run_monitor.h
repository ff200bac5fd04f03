#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace marlet {

// Watches the console lines of a run as they are printed: the --until pattern, and what went
// wrong with the page's load (the engine's failed-load line, the server's lines about a port it
// could not listen on), for the run's one-line reason. Lines may come from any thread.
class RunMonitor {
  public:
    // The pattern must be valid (see validUntilPattern).
    explicit RunMonitor(const std::optional<std::string>& until);
    ~RunMonitor();
    RunMonitor(const RunMonitor&) = delete;
    RunMonitor& operator=(const RunMonitor&) = delete;

    // None when the pattern is usable, else RE2's reason.
    static std::optional<std::string> invalidUntilPattern(const std::string& pattern);

    // Runs once, on the thread of the first matching line. Thread-safe.
    void setMatchHandler(std::function<void()> handler);
    // Prints the line on standard output and examines it.
    void line(std::string_view text);

    bool matched() const;
    // The last load failure's description, if a load failed.
    std::optional<std::string> loadFailure() const;
    // The server's complaint about its port, if it had one.
    std::optional<std::string> serverProblem() const;

  private:
    std::unique_ptr<re2::RE2> until_;
    std::function<void()> onMatch_;
    mutable std::mutex mutex_;
    bool matched_ = false;
    std::optional<std::string> loadFailure_;
    std::optional<std::string> serverProblem_;
};

}  // namespace marlet
