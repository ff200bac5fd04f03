#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace marlet {

// Who a log line is for. The framework's own lines are its platform log (start-up, timings,
// what each part did); the developer's are those a person running the game needs to see: the
// page's console, what the page asked that was refused, and the host's own advice.
enum class LogKind { Framework, Developer };

// The system's console: one line per entry, no level prefix. The sink is replaceable so
// that tests read the lines and the desktop host can route them.
class Log {
  public:
    using Sink = std::function<void(LogKind kind, std::string_view line)>;

    static void write(LogKind kind, std::string_view line);

    // A line of the framework's platform log.
    template <typename... Args>
    static void line(fmt::format_string<Args...> format, Args&&... args) {
        write(LogKind::Framework, fmt::format(format, std::forward<Args>(args)...));
    }

    // A line for the developer at the terminal.
    template <typename... Args>
    static void tell(fmt::format_string<Args...> format, Args&&... args) {
        write(LogKind::Developer, fmt::format(format, std::forward<Args>(args)...));
    }

    // Replaces the sink and returns the previous one; an empty sink restores standard error.
    static Sink setSink(Sink sink);
};

}  // namespace marlet
