/*
 * Reads booleans, integers, floats, hexadecimal numbers and dotted versions from text, lower-cases
 * UTF-8 and measures it in UTF-16 units. The value parsers step over leading ASCII white space
 * with skipSpace, then advance an index that is checked against the size before each read, because
 * a string_view need not end in NUL. They stop at the first character that does not fit instead of
 * rejecting the text, and numbers out of range end at a limit, infinity or zero. The functions
 * share no state, and ICU serves only the Unicode work at the end.
 */
#include "foundation/text_rules.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace marlet {
namespace {

// Spelled out instead of calling std::isspace, whose answer depends on the C locale and which is
// undefined for negative char values, such as UTF-8 bytes where char is signed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns text.size() when only white space is left, so callers must test the index before reading
// there.
std::size_t skipSpace(std::string_view text, std::size_t i = 0) {
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// from_chars reports a range error without a value; the platform gives infinity for a
// magnitude too large for a float and zero for one too small. Which it is follows from
// the decimal order of the first significant digit plus the exponent.
float outOfRange(std::string_view digits, std::size_t intDigits, std::string_view exponent) {
    bool found = false;
    std::size_t position = 0;
    for (char c : digits) {
        if (c == '.')
            continue;
        if (c != '0') {
            found = true;
            break;
        }
        ++position;
    }
    if (!found)
        return 0.0F;
    // Power of ten of the first significant digit: "123" gives 3 - 0 - 1 = 2, and "0.001" gives 1
    // - 3 - 1 = -3.
    const std::int64_t order =
        static_cast<std::int64_t>(intDigits) - static_cast<std::int64_t>(position) - 1;

    std::int64_t exponentValue = 0;
    bool negativeExponent = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) {
        negativeExponent = exponent[i] == '-';
        ++i;
    }
    constexpr std::int64_t kClamp = 1'000'000;  // far beyond any float exponent
    for (; i < exponent.size(); ++i) {
        // Clamping at each digit keeps the product small, so an exponent of any length cannot
        // overflow.
        exponentValue = std::min(kClamp, exponentValue * 10 + (exponent[i] - '0'));
    }
    const std::int64_t magnitude = order + (negativeExponent ? -exponentValue : exponentValue);
    // Only called for values already known not to fit, so the sign decides: "1e40" has magnitude
    // 40 and gives infinity, "0.001e-50" has -53 and gives zero.
    return magnitude >= 0 ? std::numeric_limits<float>::infinity() : 0.0F;
}

}  // namespace

bool boolValue(std::string_view text) {
    std::size_t i = skipSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Nothing but zeros, a sign or white space was there, so "", "-" and "000" are all false.
    if (i == text.size())
        return false;
    // Only the first character after the zeros counts: "+007" stops at '7' and is true, "0x1"
    // stops at 'x' and is false.
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t integerValue(std::string_view text) {
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a negative number, whose range reaches the lowest value.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Tests whether value * 10 - digit would pass the lowest value, without computing it.
        // Division truncates toward zero, so the bound is exact: after 922337203685477580 a final
        // 8 still fits and gives the lowest value, while a 9 is clamped.
        if (value < (lowest + digit) / 10) {
            value = lowest;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // The lowest value has no positive counterpart, and negating it would overflow. It stands here
    // for 9223372036854775808 or more, which becomes the maximum.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

double floatValue(std::string_view text) {
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The number starts after the sign because from_chars does not accept a leading '+'; a minus
    // is applied to the result at the end.
    const std::size_t mantissaStart = i;
    std::size_t intDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++intDigits;
    }
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
            ++fracDigits;
        }
        i = j;
    }
    // A lone sign or "." has no digits on either side, whereas "5." and ".5" both pass.
    if (intDigits + fracDigits == 0)
        return 0.0;
    const std::size_t mantissaEnd = i;

    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponentDigits = j;
        while (j < text.size() && isDigit(text[j])) ++j;
        // An exponent counts only if it has a digit. For "2e+" the index stays at the 'e' and the
        // text reads as 2.
        if (j > exponentDigits) {
            exponent = text.substr(i + 1, j - i - 1);
            i = j;
        }
    }

    const std::string_view number = text.substr(mantissaStart, i - mantissaStart);
    // Parsed as float, not double, so that rounding to single precision happens once and directly
    // from the decimal text.
    float value = 0.0F;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // outOfRange gets the mantissa without its sign or exponent, and intDigits tells it where
        // the decimal point falls.
        value = outOfRange(text.substr(mantissaStart, mantissaEnd - mantissaStart), intDigits,
                           exponent);
    }
    return static_cast<double>(negative ? -value : value);
}

std::optional<std::uint32_t> scanHexInt(std::string_view text) {
    std::size_t i = skipSpace(text);
    // "0x" counts as a prefix only when a digit follows; "0xZ" reads the "0" alone.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2])) {
        i += 2;
    }
    // Values saturate at one above the 32-bit maximum, so value * 16 + 15 stays far inside 64 bits
    // however many digits follow. "1FFFFFFFF" thus ends as 0xFFFFFFFF.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const auto digit = hexDigit(text[i]);
        if (!digit)
            break;
        // Tells "0", which is a value, from text without digits, which gives none.
        any = true;
        value = std::min(kMax + 1, value * 16 + *digit);
    }
    if (!any)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::min(kMax, value));
}

std::strong_ordering compareVersions(std::string_view left, std::string_view right) {
    // The leading digits of the next component without leading zeros; advances past the dot.
    auto next = [](std::string_view& rest) {
        const std::size_t dot = rest.find('.');
        std::string_view component = rest.substr(0, dot);
        // Emptying the rest after the last component ends the loop below. An exhausted side keeps
        // giving empty components, which equal "0" once its zeros are stripped, so "8" and "8.0.0"
        // tie.
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        std::size_t digits = 0;
        while (digits < component.size() && isDigit(component[digits])) ++digits;
        component = component.substr(0, digits);
        while (!component.empty() && component.front() == '0') component.remove_prefix(1);
        return component;
    };
    while (!left.empty() || !right.empty()) {
        const std::string_view a = next(left);
        const std::string_view b = next(right);
        // Without leading zeros the longer number is the larger one, and equal lengths compare
        // digit by digit as text. In "10.10" against "10.9", the second components have 2 and 1
        // digits, so the left is greater. No conversion means no overflow.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        if (const int c = a.compare(b); c != 0) {
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    return std::strong_ordering::equal;
}

std::string lowercaseString(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // Keys are nearly always ASCII; spare them the round trip through UTF-16.
        std::string lowered(utf8);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return lowered;
    }
    // ICU takes a signed 32-bit length, so a larger size would be cut by the cast below. The ASCII
    // path above has no such limit.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("text too long to lower-case");
    }
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    std::string lowered;
    // The root locale keeps 'I' becoming 'i' even where the user's language is Turkish.
    text.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    return lowered;
}

std::size_t utf16Length(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto size = static_cast<std::int64_t>(utf8.size());
    std::size_t units = 0;
    std::int64_t i = 0;
    while (i < size) {
        UChar32 c = 0;
        // Advances i past one sequence and sets c negative if it is ill-formed. Valid characters
        // take one unit, or two above U+FFFF: a four-byte emoji counts as 2.
        U8_NEXT(bytes, i, size, c);
        units += c < 0 ? 1 : static_cast<std::size_t>(U16_LENGTH(c));
    }
    return units;
}

}  // namespace marlet
