/*
 * Searches each log line for a set of fixed texts and the optional pattern, and keeps what it
 * finds for getters that may be called from another thread. One mutex guards the findings and the
 * handlers. line() fills the findings under that lock, then runs the handlers with the lock
 * released. Handlers belong in place before the lines start, as a finding made earlier is stored
 * without a later call.
 */
#include "run_monitor.h"

#include <re2/re2.h>

namespace marlet {
namespace {

// The fixed texts of the lines the monitor looks for.
constexpr std::string_view kLoadFailurePrefix = "Failed to load webpage with error: ";
constexpr std::string_view kServerProblem = "Could not listen on";
constexpr std::string_view kPageNotLoadedPrefix = "MLTWKWebViewEngine: the page ";
constexpr std::string_view kPageNotLoaded = " was not loaded: ";
constexpr std::string_view kStartPagePrefix = "ERROR: Start Page at '";
constexpr std::string_view kStartPageSuffix = "' was not found.";
constexpr std::string_view kDialogPrefix = "Alert \"";
constexpr std::string_view kDialogWaits = " waits for an answer (";

}  // namespace

// Without a pattern until_ stays null and line() skips the search. Quiet keeps RE2 from logging a
// bad pattern itself.
RunMonitor::RunMonitor(const std::optional<std::string>& until)
    : until_(until ? std::make_unique<re2::RE2>(*until, re2::RE2::Quiet) : nullptr) {}

// Defined here because the header only declares RE2, and unique_ptr needs the whole type to delete
// it.
RunMonitor::~RunMonitor() = default;

std::optional<std::string> RunMonitor::invalidUntilPattern(const std::string& pattern) {
    const re2::RE2 re(pattern, re2::RE2::Quiet);
    return re.ok() ? std::nullopt : std::optional<std::string>(re.error());
}

void RunMonitor::setMatchHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onMatch_ = std::move(handler);
}

void RunMonitor::setLoadProblemHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onLoadProblem_ = std::move(handler);
}

void RunMonitor::line(std::string_view text) {
    // Copies taken under the lock and called after it: the mutex is not recursive, so a handler
    // that called matched() or loadFailure() with it held would deadlock.
    std::function<void()> onMatch;
    std::function<void()> onLoadProblem;
    {
        std::lock_guard lock(mutex_);
        if (auto at = text.find(kLoadFailurePrefix); at != std::string_view::npos) {
            loadFailure_ = std::string(text.substr(at + kLoadFailurePrefix.size()));
            onLoadProblem = onLoadProblem_;
        }
        if (text.starts_with(kPageNotLoadedPrefix) &&
            text.find(kPageNotLoaded) != std::string_view::npos) {
            // Drops the engine's name, so the reason starts at "the page "; the prefix just
            // checked holds those words, so the find succeeds.
            pageNotLoaded_ = std::string(text.substr(text.find("the page ")));
            onLoadProblem = onLoadProblem_;
        }
        if (auto at = text.find(kDialogWaits);
            text.starts_with(kDialogPrefix) && at != std::string_view::npos) {
            shownDialog_ = std::string(text.substr(0, at));
        }
        if (text.starts_with(kStartPagePrefix) && text.ends_with(kStartPageSuffix)) {
            missingStartPage_ = std::string(
                text.substr(kStartPagePrefix.size(),
                            text.size() - kStartPagePrefix.size() - kStartPageSuffix.size()));
            onLoadProblem = onLoadProblem_;
        }
        if (text.find(kServerProblem) != std::string_view::npos) {
            serverProblem_ = std::string(text);
        }
        // The first match ends the search: matched_ is never reset, so onMatch is set at most
        // once.
        if (until_ && !matched_ && re2::RE2::PartialMatch(text, *until_)) {
            matched_ = true;
            onMatch = onMatch_;
        }
    }
    if (onMatch) {
        onMatch();
    }
    if (onLoadProblem) {
        onLoadProblem();
    }
}

bool RunMonitor::matched() const {
    std::lock_guard lock(mutex_);
    return matched_;
}

std::optional<std::string> RunMonitor::loadFailure() const {
    std::lock_guard lock(mutex_);
    return loadFailure_;
}

std::optional<std::string> RunMonitor::serverProblem() const {
    std::lock_guard lock(mutex_);
    return serverProblem_;
}

std::optional<std::string> RunMonitor::pageNotLoaded() const {
    std::lock_guard lock(mutex_);
    return pageNotLoaded_;
}

std::optional<std::string> RunMonitor::missingStartPage() const {
    std::lock_guard lock(mutex_);
    return missingStartPage_;
}

std::optional<std::string> RunMonitor::shownDialog() const {
    std::lock_guard lock(mutex_);
    return shownDialog_;
}

}  // namespace marlet
