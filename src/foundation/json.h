#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/result.h"
#include "foundation/value.h"

namespace marlet {

// Deepest nesting of lists and dictionaries that JSON reading and writing accept.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Reads one JSON value of any kind (a bare string or number too). The text must be valid
// UTF-8 with nothing but white space after the value; the error names the byte offset.
Result<Value> readJson(std::string_view text);

// Compact JSON, no white space between tokens. Fails on non-finite numbers, bytes, strings that
// are not valid UTF-8 and nesting deeper than kMaxJsonDepth.
Result<std::string> writeJson(const Value& value);
Result<std::string> writeJson(const List& list);
// The JSON of the value as it stands inside a list: the list counts towards the nesting limit.
Result<std::string> writeJsonElement(const Value& value);
// The same appended to the text, which is left as it was when the value has no JSON form.
std::optional<Error> appendJsonElement(const Value& value, std::string& text);
Result<std::string> writeJson(const Dictionary& dictionary);

// The same, with line breaks and indentation.
Result<std::string> writePrettyJson(const Value& value);
Result<std::string> writePrettyJson(const List& list);
Result<std::string> writePrettyJson(const Dictionary& dictionary);

}  // namespace marlet
