/*
 * Pins down what the JSON reader accepts, the values and error texts it gives, and what the two
 * writers produce or refuse. Reading tests compare whole values or exact messages with their
 * offsets, and writing tests often read the output back to show that nothing was lost. Reader and
 * writer share one nesting bound, so the deepest text the writer produces can be read again. The
 * reader also keeps memory between calls, which is why some tests run it repeatedly after failures
 * and from two threads.
 */
#include "foundation/json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace marlet {
namespace {

using namespace std::string_literals;

TEST(JsonReadTest, ReadsEveryKind) {
    auto read = readJson(R"( {"n": null, "t": true, "i": -12, "d": 2.5, "s": "x\u00e9\n",
                              "l": [1, [2]], "o": {"k": {}}} )");
    ASSERT_TRUE(read.ok()) << read.error().message;
    const Value expected = Dictionary{
        {"n", null},
        {"t", true},
        {"i", -12},
        {"d", 2.5},
        {"s", "x\xC3\xA9\n"},
        {"l", List{1, List{2}}},
        {"o", Dictionary{{"k", Dictionary{}}}},
    };
    EXPECT_EQ(*read, expected);
    // Joining the keys shows that iteration follows the order of the text, which neither sorting
    // nor hashing would give here.
    std::string keys;
    for (const auto& [key, value] : read->asDictionary()) keys += key;
    EXPECT_EQ(keys, "ntidslo");
}

TEST(JsonReadTest, Numbers) {
    struct Case {
        std::string text;
        Value expected;
    };
    // Whole numbers stay integers as long as a signed or unsigned 64-bit type holds them:
    // 18446744073709551615 is the last, and one more becomes the double 2^64. On the negative side
    // the change comes just below -9223372036854775808. A fraction or exponent makes a double even
    // of a whole value, as in 1e2. 2.4703282292062328e-324 lies just above half of the smallest
    // double, so it rounds up to that double, while 1e-324 lies below half and rounds to zero.
    const Case cases[] = {
        {"9223372036854775807", Value(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
        {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
        {"18446744073709551616", Value(18446744073709551616.0)},
        {"1.0", Value(1.0)},
        {"0.1", Value(0.1)},
        {"1e2", Value(100.0)},
        {"-0", Value(0)},
        {"-9223372036854775809", Value(-9223372036854775808.0)},
        {"100000000000000000000", Value(1e20)},
        {"2.4703282292062328e-324", Value(4.9406564584124654e-324)},
        {"1.7976931348623157e308", Value(std::numeric_limits<double>::max())},
        // Below the smallest double: zero, however it is written.
        {"1e-324", Value(0.0)},
        {"1e-325", Value(0.0)},
        {"0.00000000001e-320", Value(0.0)},
        {"0." + std::string(400, '0') + "1e5", Value(0.0)},
    };
    for (const auto& c : cases) {
        auto read = readJson(c.text);
        ASSERT_TRUE(read.ok()) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(JsonReadTest, TinyNegativeNumbersKeepTheirSign) {
    auto read = readJson("-1e-400");
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->isDouble());
    // Negative zero compares equal to zero, so this line accepts either sign and only the sign bit
    // below tells them apart.
    EXPECT_EQ(read->asDouble(), 0.0);
    EXPECT_TRUE(std::signbit(read->asDouble()));
}

TEST(JsonReadTest, StringsKeepNulAndSurrogatePairs) {
    // The pair d83d, de00 combines as 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, which takes the
    // four UTF-8 bytes expected below. Two separately encoded halves would be invalid UTF-8.
    auto read = readJson(R"(["a\u0000b", "\ud83d\ude00"])");
    ASSERT_TRUE(read.ok());
    // The s suffix gives a string of length 3; a plain literal converted to a string would end at
    // the NUL.
    EXPECT_EQ(read->asList()[0], Value("a\0b"s));
    EXPECT_EQ(read->asList()[1], Value("\xF0\x9F\x98\x80"));
}

TEST(JsonReadTest, DuplicateKeysKeepTheLastValueAtTheFirstPlace) {
    auto read = readJson(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->asDictionary().size(), 2u);
    // The first entry is still \"a\", ahead of \"b\", but holds the 3 that came last.
    EXPECT_EQ(read->asDictionary().begin()->second, Value(3));
}

TEST(JsonReadTest, RejectsBadTextWithOffset) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "The document is empty. (at offset 0)"},
        {"   ", "The document is empty. (at offset 3)"},
        {"[1,]", "Invalid value. (at offset 3)"},
        {"{\"a\" 1}", "Missing a colon after a name of object member. (at offset 5)"},
        {"[1] [2]", "The document root must not be followed by other values. (at offset 4)"},
        {"[1]\0[2]"s, "The document root must not be followed by other values. (at offset 3)"},
        {"[\"a\0\"]"s, "Missing a closing quotation mark in string. (at offset 3)"},
        {"NaN", "Invalid value. (at offset 0)"},
        {"[Infinity]", "Invalid value. (at offset 1)"},
        {"1e400", "Number too big to be stored in double. (at offset 0)"},
        {"[1.8e308]", "Number too big to be stored in double. (at offset 1)"},
        {"[1" + std::string(400, '0') + "e-10]",
         "Number too big to be stored in double. (at offset 1)"},
        {"\"\\ud800\"", "The surrogate pair in string is invalid. (at offset 1)"},
        {"[\"ab\\udc00\"]", "The surrogate pair in string is invalid. (at offset 2)"},
        {"{\"\\udfff\": 1}", "The surrogate pair in string is invalid. (at offset 2)"},
        {"[1, // note\n 2]", "Invalid value. (at offset 4)"},
        {"\xEF\xBB\xBF[]", "Invalid value. (at offset 0)"},
    };
    for (const auto& c : cases) {
        auto read = readJson(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error().message, c.error) << c.text;
    }
}

TEST(JsonReadTest, RejectsRawControlCharactersInStrings) {
    // Long strings too: a SIMD scan in some RapidJSON builds misses 0x1A-0x1F.
    for (char c : {'\x01', '\x1A', '\x1E', '\x1F'}) {
        // The string is tried with the bad character at its start and 20 characters in, beyond the
        // first sixteen bytes that a 128-bit scan takes at once.
        for (std::size_t at : {0u, 20u}) {
            std::string text = "\"" + std::string(32, 'a') + "\"";
            // The added 1 steps over the opening quotation mark, and the same sum is the offset
            // expected in the message: 1 or 21.
            text[1 + at] = c;
            auto read = readJson(text);
            ASSERT_FALSE(read.ok()) << int(c) << " at " << at;
            EXPECT_EQ(read.error().message,
                      fmt::format("Invalid escape character in string. (at offset {})", 1 + at));
        }
    }
}

TEST(JsonReadTest, RejectsInvalidUtf8) {
    const std::string bad[] = {
        "\"\xFF\"",              // never valid
        "\"\xC3\"",              // truncated sequence
        "\"\xC0\xAF\"",          // overlong '/'
        "\"\xED\xA0\x80\"",      // encoded surrogate
        "\"\xF4\x90\x80\x80\"",  // above U+10FFFF
        "{\"\x80\": 1}",         // in a key
    };
    for (const auto& text : bad) {
        auto read = readJson(text);
        ASSERT_FALSE(read.ok());
        // A search that may only match at position 0 is a test for a prefix. The offset that
        // follows is left open.
        EXPECT_EQ(read.error().message.rfind("Invalid UTF-8 encoding. (at offset ", 0), 0u)
            << read.error().message;
    }
}

// The bound counts open brackets. 512 of them are accepted, and the 513th, which stands at offset
// 512, is refused.
TEST(JsonReadTest, NestingIsBoundedWithoutExhaustingTheStack) {
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(readJson(nested(kMaxJsonDepth)).ok());

    auto tooDeep = readJson(nested(kMaxJsonDepth + 1));
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_EQ(tooDeep.error().message, "Nesting deeper than 512 levels. (at offset 512)");

    // These texts are never closed, so they would be refused in any case. What matters is that the
    // call returns at all: a reader that recursed once per level without a bound could run out of
    // stack first. Objects are tried as well as arrays.
    EXPECT_FALSE(readJson(std::string(100000, '[')).ok());
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(readJson(objects).ok());
}

TEST(JsonReadTest, EachReadStartsAfresh) {
    // The reader reuses its memory between texts: a failure midway must leave nothing behind.
    EXPECT_FALSE(readJson(R"([1, {"a": [2, "x")").ok());
    // Here reading stops at the nesting bound with hundreds of arrays still open, while the text
    // before it ends inside a string. Leftovers of either would show up in the small documents
    // read next.
    EXPECT_FALSE(readJson(std::string(600, '[')).ok());
    EXPECT_EQ(*readJson("[3]"), Value(List{3}));
    EXPECT_EQ(*readJson(R"({"b": 4})"), Value(Dictionary{{"b", 4}}));

    // Large enough that the reader lets its memory go afterwards.
    std::string big = "[" + std::string(5 << 20, ' ') + "1]";
    EXPECT_EQ(*readJson(big), Value(List{1}));
    EXPECT_EQ(*readJson("[5]"), Value(List{5}));
}

TEST(JsonReadTest, ThreadsReadAtTheSameTime) {
    auto readMany = [](int id, bool* ok) {
        const std::string text = fmt::format(R"([{}, {{"k": ["{}"]}}])", id, id);
        const Value expected = List{id, Dictionary{{"k", List{std::to_string(id)}}}};
        for (int i = 0; i < 200; ++i) {
            auto read = readJson(text);
            if (!read.ok() || *read != expected)
                *ok = false;
        }
    };
    // Each thread writes only its own flag, and the flags are read after both joins, so they need
    // no atomics.
    bool firstOk = true;
    bool secondOk = true;
    std::thread first(readMany, 1, &firstOk);
    std::thread second(readMany, 2, &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

TEST(JsonWriteTest, CompactAndPretty) {
    const Value value = Dictionary{{"a", List{1, 2.5, true, null}}, {"b", "q\"\n\\"}};
    auto compact = writeJson(value);
    ASSERT_TRUE(compact.ok());
    EXPECT_EQ(*compact, R"({"a":[1,2.5,true,null],"b":"q\"\n\\"})");

    auto pretty = writePrettyJson(value);
    ASSERT_TRUE(pretty.ok());
    // The layout is left open beyond having a line break; reading the text back shows that the
    // added space changes no value.
    EXPECT_NE(pretty->find('\n'), std::string::npos);
    EXPECT_EQ(*readJson(*pretty), value);
}

TEST(JsonWriteTest, ScalarsAtTheTopLevel) {
    struct Case {
        Value value;
        const char* json;
    };
    const Case cases[] = {
        {Value(), "null"},
        {Value(false), "false"},
        {Value(-1), "-1"},
        {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value(0.1), "0.1"},
        {Value("a\0b"s), R"("a\u0000b")"},
        {Value("\xC3\xA9"), "\"\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        auto written = writeJson(c.value);
        ASSERT_TRUE(written.ok()) << c.json;
        EXPECT_EQ(*written, c.json);
    }
}

TEST(JsonWriteTest, EscapesEveryControlCharacter) {
    // The plain characters in front put the ones to be escaped well inside a long string, not just
    // at its start.
    std::string text(40, 'a');
    // NUL is left out here, as its escape is checked among the scalars above.
    for (char c = 1; c < 0x20; ++c) text += c;
    text += "\"\\/\x7F\xC3\xA9";
    for (auto written : {writeJson(Value(text)), writePrettyJson(Value(text))}) {
        ASSERT_TRUE(written.ok());
        // Even the pretty text may hold no raw line feed here, because a lone string has nothing
        // to lay out.
        for (char c = 1; c < 0x20; ++c) EXPECT_EQ(written->find(c), std::string::npos) << int(c);
        EXPECT_EQ(readJson(*written)->asString(), text);
    }
    // The compact writer escapes by itself, the pretty one as RapidJSON does: the same text.
    EXPECT_EQ(*writeJson(Value(text)), *writePrettyJson(Value(text)));
    // Keys must go through the same escaping as values, so the key's text is compared with that of
    // the same string written alone.
    EXPECT_EQ(*writeJson(Dictionary{{text, 1}}), "{" + *writeJson(Value(text)) + ":1}");
}

TEST(JsonWriteTest, RefusesWhatJsonCannotHold) {
    struct Case {
        Value value;
        const char* error;
    };
    // Refusal must also work below the top level: the bad items sit at the root, in a list, in a
    // dictionary's value and in a key.
    const Case cases[] = {
        {Value(std::nan("")), "Invalid number value (NaN) in JSON write"},
        {Value(List{1, std::numeric_limits<double>::infinity()}),
         "Invalid number value (infinite) in JSON write"},
        {Value(Dictionary{{"d", Bytes{1, 2}}}), "Invalid type in JSON write (bytes)"},
        {Value(List{"ok", "\xFF"}), "Invalid UTF-8 in string in JSON write"},
        {Value(Dictionary{{"\xC3", 1}}), "Invalid UTF-8 in string in JSON write"},
    };
    for (const auto& c : cases) {
        // The plus sign turns each lambda into a plain function pointer. Two lambdas have two
        // different types, and a braced list needs a single one.
        for (auto write : {+[](const Value& v) { return writeJson(v); },
                           +[](const Value& v) { return writePrettyJson(v); }}) {
            auto written = write(c.value);
            ASSERT_FALSE(written.ok()) << c.error;
            EXPECT_EQ(written.error().message, c.error);
        }
    }
}

TEST(JsonWriteTest, NestingBoundMatchesTheReader) {
    auto nest = [](std::size_t depth) {
        // The innermost list already counts as one level, so the loop starts at 1 and nest(3)
        // gives [[[]]].
        Value v = List{};
        for (std::size_t i = 1; i < depth; ++i) {
            List outer;
            // Moving the inner list keeps each step cheap; copying it would duplicate the whole
            // tree built so far at every level.
            outer.push_back(std::move(v));
            v = std::move(outer);
        }
        return v;
    };
    auto deepest = writeJson(nest(kMaxJsonDepth));
    ASSERT_TRUE(deepest.ok());
    EXPECT_TRUE(readJson(*deepest).ok());
    EXPECT_FALSE(writeJson(nest(kMaxJsonDepth + 1)).ok());
}

TEST(JsonWriteTest, DoublesRoundTripExactly) {
    // These include fractions with no exact binary form, a very large value and the negative of
    // the smallest normal double. The comparison below allows no tolerance, so a digit too few in
    // the text would show.
    for (double d : {0.1, 1.0 / 3.0, 1e300, -2.2250738585072014e-308, 123456789.125}) {
        auto written = writeJson(Value(d));
        ASSERT_TRUE(written.ok());
        auto read = readJson(*written);
        ASSERT_TRUE(read.ok()) << *written;
        EXPECT_EQ(read->number(), d) << *written;
    }
}

}  // namespace
}  // namespace marlet
