#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marlet {

// Standard alphabet with '=' padding and no line breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);

// Accepts exactly what base64Encode can produce in shape: a length that is a multiple of four,
// only alphabet characters, padding only at the end. Anything else gives nullopt.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace marlet
