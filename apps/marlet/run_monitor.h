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

// Watches the log lines of a run, printed or not: the --until pattern, and what went
// wrong with the page's load (the engine's failed-load line, its line about a page it was asked
// to load and did not, the controller's missing start page, the server's lines about a port it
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
    // Runs on the thread of each line that tells of a load gone wrong (the three below).
    void setLoadProblemHandler(std::function<void()> handler);
    // Examines a line of the run, whether the terminal shows it or not.
    void line(std::string_view text);

    bool matched() const;
    // The last load failure's description, if a load failed.
    std::optional<std::string> loadFailure() const;
    // The server's complaint about its port, if it had one.
    std::optional<std::string> serverProblem() const;
    // "the page URL was not loaded: WHY", when the engine said so.
    std::optional<std::string> pageNotLoaded() const;
    // The start page's path below the bundle ("www/index.html"), when it was not found.
    std::optional<std::string> missingStartPage() const;
    // 'Alert "TITLE": "MESSAGE"' of the last dialog shown for a person to answer.
    std::optional<std::string> shownDialog() const;

  private:
    std::unique_ptr<re2::RE2> until_;
    std::function<void()> onMatch_;
    std::function<void()> onLoadProblem_;
    mutable std::mutex mutex_;
    bool matched_ = false;
    std::optional<std::string> loadFailure_;
    std::optional<std::string> serverProblem_;
    std::optional<std::string> pageNotLoaded_;
    std::optional<std::string> missingStartPage_;
    std::optional<std::string> shownDialog_;
};

}  // namespace marlet
