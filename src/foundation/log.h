#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace marlet {

// The system's console: one line per entry, no level prefix. The sink is replaceable so
// that tests read the lines and the desktop host can route them.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    static void write(std::string_view line);

    template <typename... Args>
    static void line(fmt::format_string<Args...> format, Args&&... args) {
        write(fmt::format(format, std::forward<Args>(args)...));
    }

    // Replaces the sink and returns the previous one; an empty sink restores standard error.
    static Sink setSink(Sink sink);
};

}  // namespace marlet
