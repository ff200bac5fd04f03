#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/result.h"
#include "foundation/value.h"

namespace marlet {

// Deepest nesting of arrays and dictionaries read or written.
inline constexpr std::size_t kMaxPropertyListDepth = 512;

// Reads an XML or binary property list. Integers are signed 64-bit, dates (which Value has no
// kind for) become ISO 8601 UTC strings ("2001-01-01T00:00:00Z"), UIDs become integers.
Result<Value> readPropertyList(std::string_view data);
Result<Value> readPropertyListFile(const std::filesystem::path& path);

// A binary property list. Fails on what a property list cannot hold: the null marker, integers
// above INT64_MAX, and strings or keys that hold NUL or are not valid UTF-8.
Result<std::string> writeBinaryPropertyList(const Value& value);

}  // namespace marlet
