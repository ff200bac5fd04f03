#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// A strings table: texts by key.
using StringsTable = std::map<std::string, std::string, std::less<>>;

// A ".strings" file in either form a bundle may hold: a property list (XML or binary) of
// strings, or the text form that translators edit,
//     /* comment */ "key" = "value";  // comment
// in UTF-8 or UTF-16 with a byte-order mark, with the escapes \" \\ \n \t \r \Uxxxx and octal.
// None when the file cannot be read or is in neither form. Entries whose value is not a string
// are left out.
std::optional<StringsTable> readStringsFile(const std::filesystem::path& file);

// The text form alone, from UTF-8 text; none at the first syntax error.
std::optional<StringsTable> parseTextStrings(std::string_view text);

}  // namespace marlet
