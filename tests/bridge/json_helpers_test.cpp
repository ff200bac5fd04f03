/*
 * Pins the layout of the JSON the helpers write, what they accept when reading, and how they fail:
 * a failed call returns none and logs one line. mlt_JSONString writes lists and dictionaries,
 * mlt_JSONObject reads a text whose top level is one of these two, and mlt_JSONFragment reads any
 * JSON value.
 */
#include "bridge/json_helpers.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::LogCapture;

TEST(JsonHelpersTest, ListIsCompactDictionaryIsPretty) {
    // The outermost value decides the layout, so a dictionary inside a list is written compactly
    // too.
    EXPECT_EQ(mlt_JSONString(List{1, List{}, Dictionary{{"a", "b"}}}), R"([1,[],{"a":"b"}])");
    auto pretty = mlt_JSONString(Dictionary{{"a", List{1, 2}}, {"b", true}});
    ASSERT_TRUE(pretty);
    // Only the presence of a line break is checked, and then the text is read back. Indentation
    // and spacing are left open.
    EXPECT_NE(pretty->find('\n'), std::string::npos);
    EXPECT_EQ(mlt_JSONObject(*pretty), Value(Dictionary{{"a", List{1, 2}}, {"b", true}}));
}

TEST(JsonHelpersTest, WriteFailuresLogTheirLine) {
    LogCapture log;
    EXPECT_EQ(mlt_JSONString(List{Bytes{}}), std::nullopt);
    EXPECT_EQ(mlt_JSONString(Dictionary{{"x", Bytes{}}}), std::nullopt);
    // The prefix tells which overload failed, the one for lists or the one for dictionaries; the
    // rest of the line is the same.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NSArray JSONString error: Invalid type in JSON write (bytes)",
                               "NSDictionary JSONString error: Invalid type in JSON write (bytes)",
                           }));
}

TEST(JsonHelpersTest, ObjectNeedsAListOrDictionaryFragmentTakesAnyValue) {
    struct Case {
        const char* text;
        std::optional<Value> object;
        std::optional<Value> fragment;
    };
    const Case cases[] = {
        {"[1]", Value(List{1}), Value(List{1})},
        {R"({"a":null})", Value(Dictionary{{"a", null}}), Value(Dictionary{{"a", null}})},
        {"42", std::nullopt, Value(42)},
        {R"("s")", std::nullopt, Value("s")},
        {"true", std::nullopt, Value(true)},
        {"null", std::nullopt, Value(null)},
        {"[1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(mlt_JSONObject(c.text), c.object) << c.text;
        EXPECT_EQ(mlt_JSONFragment(c.text), c.fragment) << c.text;
        // Each reader logs its own failure. "42" gives one line, since only mlt_JSONObject refuses
        // it, while "[1" gives two.
        const std::size_t failures = (c.object ? 0u : 1u) + (c.fragment ? 0u : 1u);
        EXPECT_EQ(log.lines().size(), failures) << c.text;
    }
}

TEST(JsonHelpersTest, ReadFailuresLogTheirLine) {
    LogCapture log;
    EXPECT_EQ(mlt_JSONObject("not json"), std::nullopt);
    EXPECT_EQ(mlt_JSONObject("42"), std::nullopt);
    EXPECT_EQ(mlt_JSONFragment("[1,]"), std::nullopt);
    // Offsets count from zero: in "[1,]" the bracket at 3 stands where a value should be. Both
    // readers use the same prefix, but only mlt_JSONObject adds the malformed text.
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "NSString JSONObject error: Invalid value. (at offset 1), Malformed Data: not json",
            "NSString JSONObject error: JSON text did not start with array or object, "
            "Malformed Data: 42",
            "NSString JSONObject error: Invalid value. (at offset 3)",
        }));
}

}  // namespace
}  // namespace marlet
