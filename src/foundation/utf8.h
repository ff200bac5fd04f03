#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace marlet {

// Offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF are not), if any.
std::optional<std::size_t> invalidUtf8At(std::string_view s);

// Whether the text is well-formed UTF-8: the test JSON, property lists and script files apply.
bool isValidUtf8(std::string_view s);

}  // namespace marlet
