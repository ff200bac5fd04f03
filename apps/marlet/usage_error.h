// How every command reports arguments it cannot use: one line naming its help, exit status 2.
#pragma once

#include <fmt/core.h>

#include <cstdio>
#include <string_view>

namespace marlet {

inline constexpr int kUsageError = 2;

// `command` is "marlet run" and the like; answers kUsageError for the caller to return.
inline int reportUsageError(std::string_view command, std::string_view problem) {
    fmt::print(stderr, "{}: {}; see '{} --help'\n", command, problem, command);
    return kUsageError;
}

}  // namespace marlet
