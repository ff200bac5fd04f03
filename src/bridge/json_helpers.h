#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/value.h"

namespace marlet {

// The bridge's JSON entry points. Each logs one line on failure and gives nullopt.

// Compact JSON.
std::optional<std::string> mlt_JSONString(const List& list);
// Pretty-printed JSON.
std::optional<std::string> mlt_JSONString(const Dictionary& dictionary);
// JSON text whose top level is a list or a dictionary.
std::optional<Value> mlt_JSONObject(std::string_view text);
// JSON text with any value at the top level.
std::optional<Value> mlt_JSONFragment(std::string_view text);

}  // namespace marlet
