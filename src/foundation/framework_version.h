#pragma once

#include <fmt/format.h>

#include <string>

namespace marlet {

// The framework's version, reported to the page and in the start-up line.
inline constexpr int kMarletVersionMajor = 4;
inline constexpr int kMarletVersionMinor = 5;
inline constexpr int kMarletVersionPatch = 3;

inline std::string marletVersionString() {
    return fmt::format("{}.{}.{}", kMarletVersionMajor, kMarletVersionMinor, kMarletVersionPatch);
}

}  // namespace marlet
