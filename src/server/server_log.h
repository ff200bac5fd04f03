#pragma once

#include <fmt/format.h>

#include <string_view>

#include "foundation/log.h"

namespace marlet {

enum class ServerLogLevel { Debug = 0, Verbose = 1, Info = 2, Warning = 3, Error = 4 };

// The embedded server's own log: one level for the whole facility; a message is written,
// with its level's name in front, only when it is at or above that level.
class ServerLog {
  public:
    static void setLevel(ServerLogLevel level);
    static ServerLogLevel level();
    static bool enabled(ServerLogLevel level) { return level >= ServerLog::level(); }
    static std::string_view name(ServerLogLevel level);

    template <typename... Args>
    static void write(ServerLogLevel level, fmt::format_string<Args...> format, Args&&... args) {
        if (enabled(level)) {
            Log::line("[{}] {}", name(level), fmt::format(format, std::forward<Args>(args)...));
        }
    }
};

}  // namespace marlet
