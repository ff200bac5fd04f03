/*
 * Checks the text conversion functions with tables of input and expected result, each row reported
 * with its input when it fails. The number readers are lenient: they skip leading blanks, use the
 * longest part that makes sense, ignore the rest and stop at the limits of their type instead of
 * wrapping. Only scanHexInt can tell "no number" from zero, through std::nullopt. The Unicode
 * functions treat ill-formed UTF-8 as replacement characters and do not fail.
 */
#include "foundation/text_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace marlet {
namespace {

TEST(TextRulesTest, BoolValueReadsTheFirstSignificantCharacter) {
    // Blanks, one sign and then zeros are skipped, and the next character decides: a digit from 1
    // to 9, or Y or T in either case, means true. "+0007" gets to the 7 and is true; "0.9" stops
    // at the point and is false; "--1" stops at the second sign.
    const std::vector<std::tuple<std::string, bool>> cases = {
        {"true", true},   {"YES", true},    {"yes", true},        {"1", true},    {"9", true},
        {"T", true},      {"  y", true},    {"\t\n Yikes", true}, {"-1", true},   {"+0007", true},
        {"000123", true}, {"false", false}, {"no", false},        {"NO", false},  {"0", false},
        {"", false},      {"   ", false},   {"-", false},         {"+0", false},  {"0.9", false},
        {"x1", false},    {"on", false},    {"--1", false},       {"0x1", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(boolValue(text), expected) << '"' << text << '"';
    }
}

TEST(TextRulesTest, FloatValueReadsTheLongestDecimalPrefix) {
    // An exponent counts only if digits follow, so "1e+" is 1. The expected value for "2E-1" goes
    // through float because 0.2 has no exact binary form, unlike 0.25 or 1.5. A zero mantissa
    // stays zero whatever the exponent, as in "0.000e99999".
    const std::vector<std::tuple<std::string, double>> cases = {
        {"3000", 3000.0}, {"0.25", 0.25},  {"  1.5s", 1.5},
        {"-2.5", -2.5},   {"+4", 4.0},     {".5", 0.5},
        {"5.", 5.0},      {"1e3", 1000.0}, {"2E-1", static_cast<double>(0.2F)},
        {"1e", 1.0},      {"1e+", 1.0},    {"7.5.3", 7.5},
        {"abc", 0.0},     {"", 0.0},       {".", 0.0},
        {"-", 0.0},       {"inf", 0.0},    {"nan", 0.0},
        {"0x10", 0.0},    {"1e-60", 0.0},  {"0.000e99999", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(floatValue(text), expected) << '"' << text << '"';
    }
}

TEST(TextRulesTest, IntegerValueReadsTheLeadingDecimalIntegerAndStopsAtTheLimits) {
    // "1e3" gives 1 here, while floatValue makes 1000 of it. The value ending in 5808 is one above
    // the largest positive integer and is held at INT64_MAX; with a minus sign it fits exactly.
    const std::vector<std::tuple<std::string, std::int64_t>> cases = {
        {"8", 8},
        {"  -12abc", -12},
        {"+3", 3},
        {"1e3", 1},
        {"7.9", 7},
        {"0x10", 0},
        {"", 0},
        {"-", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(integerValue(text), expected) << '"' << text << '"';
    }
}

TEST(TextRulesTest, FloatValueIsSinglePrecisionWidened) {
    EXPECT_EQ(floatValue("0.1"), static_cast<double>(0.1F));
    // Widening keeps the rounding of the float, about 0.1000000015, so the result differs from the
    // double 0.1.
    EXPECT_NE(floatValue("0.1"), 0.1);
}

TEST(TextRulesTest, FloatValueOverflowGivesSignedInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limit is that of float, about 3.4e38; 1e39 would still fit in a double.
    EXPECT_EQ(floatValue("1e39"), inf);
    EXPECT_EQ(floatValue("-1e39"), -inf);
    EXPECT_EQ(floatValue(std::string(60, '9')), inf);
    EXPECT_EQ(floatValue("0.001e999999999999999999"), inf);
    // This exponent is too long for a 64-bit integer. It has to saturate, since a wrapped value
    // could turn the zero into infinity.
    EXPECT_EQ(floatValue("123e-999999999999999999999"), 0.0);
}

TEST(TextRulesTest, ScanHexInt) {
    // "0x" without digits is 0 because its own "0" already counts as a digit, whereas "x12" has
    // none to start with. "100000000" is 2^32, one above the maximum, and is held at 0xFFFFFFFF.
    // Leading zeros do not count towards overflow, so the 22-digit row is still 0x12.
    const std::vector<std::tuple<std::string, std::optional<std::uint32_t>>> cases = {
        {"FF", 0xFFU},
        {"0xFF00FF", 0xFF00FFU},
        {"0XABCDEF12", 0xABCDEF12U},
        {"  1a", 0x1AU},
        {"ffZZ", 0xFFU},
        {"0x", 0U},
        {"0xZ", 0U},
        {"FFFFFFFF", 0xFFFFFFFFU},
        {"100000000", 0xFFFFFFFFU},
        {"0x123456789ABCDEF0123", 0xFFFFFFFFU},
        {"0000000000000000000012", 0x12U},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"G1", std::nullopt},
        {"x12", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(scanHexInt(text), expected) << '"' << text << '"';
    }
}

TEST(TextRulesTest, CompareVersionsNumerically) {
    using std::strong_ordering;
    // Parts are compared as numbers, so 10.10 is above 10.9, and absent parts count as 0, so "8"
    // equals "8.0.0". The last two rows exceed 64 bits: they need a comparison by digits, where
    // the longer number wins even though it starts with 1 against 9.
    const std::vector<std::tuple<std::string, std::string, strong_ordering>> cases = {
        {"10.3", "10.2.1", strong_ordering::greater},
        {"10.3", "11", strong_ordering::less},
        {"10.2.1", "11", strong_ordering::less},
        {"10.10", "10.9", strong_ordering::greater},
        {"8", "8.0.0", strong_ordering::equal},
        {"8.0", "8.0.1", strong_ordering::less},
        {"7.1.2", "8.0", strong_ordering::less},
        {"08.01", "8.1", strong_ordering::equal},
        {"", "0", strong_ordering::equal},
        {"", "0.1", strong_ordering::less},
        {"9.3b", "9.3", strong_ordering::equal},
        {"12345678901234567890123", "12345678901234567890122", strong_ordering::greater},
        {"99999999999999999999", "100000000000000000000", strong_ordering::less},
    };
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(compareVersions(a, b), expected) << a << " vs " << b;
    }
}

TEST(TextRulesTest, LowercaseStringCoversUnicode) {
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"BackgroundColor", "backgroundcolor"},
        {"ios-PACKAGE", "ios-package"},
        {"", ""},
        {"ÉCRAN", "écran"},
        {"ΣΟΦΙΑ", "σοφια"},
        {"ÄÖÜ-Straße", "äöü-straße"},
        {"ИГРА", "игра"},
        {"İ", "i\u0307"},  // root locale, not Turkish
        {"I", "i"},
        {"𐐀", "𐐨"},  // outside the Basic Multilingual Plane
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(lowercaseString(text), expected) << text;
    }
}

TEST(TextRulesTest, LowercaseStringReplacesIllFormedUtf8) {
    // The literal is split because B is a hex digit and would otherwise become part of the escape
    // before it. The final byte opens a two-byte sequence that never ends.
    EXPECT_EQ(lowercaseString("A\xFF"
                              "B\xC3"),
              "a\uFFFDb\uFFFD");
}

TEST(TextRulesTest, Utf16Length) {
    // Characters beyond the Basic Multilingual Plane take a surrogate pair and count as 2.
    // Ill-formed input counts one unit for each replacement character: a cut-off but valid
    // beginning gives one in total, while bytes that can never start or continue a sequence give
    // one each.
    const std::vector<std::tuple<std::string, std::size_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"é", 1},
        {"€", 1},
        {"😀", 2},
        {"a😀b", 4},
        {std::string("a\0b", 3), 3},
        {"\xFF", 1},
        {"\xF0\x9F\x98", 1},  // truncated four-byte sequence
        {"\xC0\xAF", 2},      // overlong encoding: two ill-formed bytes
        {"\xED\xA0\x80", 3},  // encoded surrogate
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(utf16Length(text), expected) << text;
    }
}

}  // namespace
}  // namespace marlet
