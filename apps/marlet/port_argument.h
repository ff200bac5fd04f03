#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marlet {

// A TCP port given on the command line: decimal digits only, 0 to 65535.
inline std::optional<std::uint16_t> portArgument(std::string_view text) {
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return port;
}

}  // namespace marlet
