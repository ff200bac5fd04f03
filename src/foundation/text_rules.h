#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the platform reads text: the rules preferences, colours and versions are read by.
namespace marlet {

// True when, after leading white space and an optional sign followed by zeros, the text
// begins with 'Y', 'y', 'T', 't' or a digit 1 to 9. Everything after that is ignored.
bool boolValue(std::string_view text);

// The longest decimal prefix after leading white space, read in single precision and
// widened. No numeric prefix reads as 0; out-of-range magnitudes become infinity or zero.
double floatValue(std::string_view text);

// The decimal integer the text begins with, after leading white space and an optional sign;
// no digits read as 0, and values beyond 64 bits stop at the nearest limit.
std::int64_t integerValue(std::string_view text);

// A 32-bit unsigned hexadecimal number after leading white space, with an optional "0x" or
// "0X", read up to the first character that is not a hexadecimal digit. No digits: none.
// A value beyond 32 bits gives all bits set.
std::optional<std::uint32_t> scanHexInt(std::string_view text);

// Compares dotted version strings component by component as numbers ("10.10" > "10.9");
// missing components count as 0, so "8" equals "8.0.0". A component's value is its
// leading decimal digits (none reads as 0); numbers of any length compare exactly.
std::strong_ordering compareVersions(std::string_view left, std::string_view right);

// Full Unicode lower-casing, independent of the user's locale ("ÉCRAN" -> "écran").
// Ill-formed UTF-8 sequences become U+FFFD.
std::string lowercaseString(std::string_view utf8);

// Length in UTF-16 code units; each ill-formed UTF-8 sequence counts as one (U+FFFD).
std::size_t utf16Length(std::string_view utf8);

}  // namespace marlet
