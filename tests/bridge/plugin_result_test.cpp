/*
 * Checks how a plugin result becomes the JSON text for the page's callback, from the status and
 * message a factory method stores to what argumentsAsJSON() writes. Bytes are the special case:
 * they travel as base64 unless they are large and the channel passed in gives a URL for them. A
 * message with no JSON form gives none and one log line. The tests also pin that copies share
 * their bytes and that an attached object is released with the result that holds it.
 */
#include "bridge/plugin_result.h"

#include <gtest/gtest.h>

#include <limits>

#include "bridge/binary_result_channel.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::LogCapture;
using R = MLTPluginResult;

TEST(PluginResultTest, StatusTexts) {
    const std::pair<CommandStatus, std::string_view> table[] = {
        {CommandStatus::NoResult, "No result"},
        {CommandStatus::Ok, "OK"},
        {CommandStatus::ClassNotFound, "Class not found"},
        {CommandStatus::IllegalAccess, "Illegal access"},
        {CommandStatus::InstantiationError, "Instantiation error"},
        {CommandStatus::MalformedUrl, "Malformed url"},
        {CommandStatus::IoError, "IO error"},
        {CommandStatus::InvalidAction, "Invalid action"},
        {CommandStatus::JsonError, "JSON error"},
        {CommandStatus::Error, "Error"},
    };
    // The table lists the codes in order, so the counter also pins their numbers: NoResult is 0,
    // Error is 9. The page gets these numbers in its callback, so moving an entry changes what it
    // reads.
    std::int32_t code = 0;
    for (const auto& [status, text] : table) {
        EXPECT_EQ(static_cast<std::int32_t>(status), code++);
        EXPECT_EQ(R::statusText(status), text);
    }
    // 10 and -1 lie just outside the table; such a number gives an empty text and not a
    // neighbour's.
    EXPECT_EQ(R::statusText(static_cast<CommandStatus>(10)), "");
    EXPECT_EQ(R::statusText(static_cast<CommandStatus>(-1)), "");
}

TEST(PluginResultTest, JsonTextOfEachConstructor) {
    const auto ok = CommandStatus::Ok;
    struct Case {
        MLTPluginResult result;
        const char* json;
    };
    // A result without a message and one whose optional string is absent both write null. The
    // unsigned maximum, 18446744073709551615, is beyond a signed 64-bit integer, so it has to keep
    // its unsigned form to come out right.
    const Case cases[] = {
        {R::resultWithStatus(ok), "null"},
        {R(), "null"},
        {R::resultWithStatusMessageAsString(ok, "say \"hi\"\nbye"), R"("say \"hi\"\nbye")"},
        {R::resultWithStatusMessageAsString(ok, std::nullopt), "null"},
        {R::resultWithStatusMessageAsArray(ok, List{1, "a", null}), R"([1,"a",null])"},
        {R::resultWithStatusMessageAsInt(ok, -1), "-1"},
        {R::resultWithStatusMessageAsNSInteger(ok, std::numeric_limits<std::int64_t>::min()),
         "-9223372036854775808"},
        {R::resultWithStatusMessageAsNSUInteger(ok, std::numeric_limits<std::uint64_t>::max()),
         "18446744073709551615"},
        {R::resultWithStatusMessageAsDouble(ok, 0.5), "0.5"},
        {R::resultWithStatusMessageAsBool(ok, true), "true"},
        {R::resultWithStatusMessageAsBool(ok, false), "false"},
        {R::resultWithStatusMessageAsDictionary(ok, Dictionary{{"a", 1}}), R"({"a":1})"},
        {R::resultWithStatusMessageAsArrayBuffer(ok, Bytes{0, 1, 2}),
         R"({"MLTType":"ArrayBuffer","data":"AAEC"})"},
        {R::resultWithStatusMessageAsArrayBuffer(ok, Bytes{}),
         R"({"MLTType":"ArrayBuffer","data":""})"},
        {R::resultWithStatusMessageAsMultipart(ok, List{"text", Bytes{0, 1, 2}}),
         R"({"MLTType":"MultiPart","messages":["text",{"MLTType":"ArrayBuffer","data":"AAEC"}]})"},
        {R::resultWithStatusMessageAsDataURL(ok, "text/plain", Bytes{0, 1, 2}),
         R"("data:text/plain;base64,AAEC")"},
        {R::resultWithStatusMessageAsArrayBufferURL(ok, "http://localhost:1/_marlet/once/ab"),
         R"({"MLTType":"ArrayBufferURL","url":"http://localhost:1/_marlet/once/ab"})"},
        {R::resultWithStatusMessageToErrorObject(CommandStatus::IoError, 1), R"({"code":1})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.argumentsAsJSON(), c.json);
        EXPECT_FALSE(c.result.keepCallback());
    }
}

// Gives "url-N" for the Nth bytes offered, or nothing when it declines.
struct FakeChannel : MLTBinaryResultChannel {
    bool declines = false;
    // Keeps the pointers themselves, so a test can tell shared bytes from an equal copy.
    std::vector<std::shared_ptr<const Bytes>> offered;

    std::optional<std::string> offerOnce(SharedBytesSource bytes) override {
        if (declines) {
            return std::nullopt;
        }
        // std::get throws if the source holds another kind than shared bytes, so a result that
        // offers something else fails the test.
        offered.push_back(std::get<std::shared_ptr<const Bytes>>(std::move(bytes)));
        // The size is read after the push, so the first URL is url-1.
        return "url-" + std::to_string(offered.size());
    }
};

TEST(PluginResultTest, LargeBinaryPartsGoByTheChannelsUrlsWhenItGivesThem) {
    const auto ok = CommandStatus::Ok;
    // The limit is inclusive: exactly kBytesByUrl bytes go by URL, one byte less stays base64.
    const Bytes large(R::kBytesByUrl, 0x5A);
    const Bytes small(R::kBytesByUrl - 1, 0x5A);
    const std::string smallJson =
        *R::resultWithStatusMessageAsArrayBuffer(ok, small).argumentsAsJSON();
    const char* url1 = R"({"MLTType":"ArrayBufferURL","url":"url-1"})";
    struct Case {
        MLTPluginResult result;
        bool large;
        std::string json;
        std::size_t offered;
    };
    // In the first multipart row two of four parts are large. They become url-1 and url-2 in list
    // order, while the text and the three bytes between them stay inline. A large data URL changes
    // its form altogether: the string becomes a dictionary with type and url.
    const Case cases[] = {
        {R::resultWithStatusMessageAsArrayBuffer(ok, large), true, url1, 1},
        {R::resultWithStatusMessageAsArrayBuffer(ok, small), false, smallJson, 0},
        {R::resultWithStatusMessageAsMultipart(ok, List{"a", large, Bytes{0, 1, 2}, large}), true,
         R"({"MLTType":"MultiPart","messages":["a",)" + std::string(url1) +
             R"(,{"MLTType":"ArrayBuffer","data":"AAEC"},{"MLTType":"ArrayBufferURL","url":"url-2"}]})",
         2},
        {R::resultWithStatusMessageAsMultipart(ok, List{"a", Bytes{1}}), false,
         R"({"MLTType":"MultiPart","messages":["a",{"MLTType":"ArrayBuffer","data":"AQ=="}]})", 0},
        {R::resultWithStatusMessageAsDataURL(ok, "image/png", large), true,
         R"({"MLTType":"DataURLByURL","type":"image/png","url":"url-1"})", 1},
        {R::resultWithStatusMessageAsDataURL(ok, "image/png", Bytes{255}), false,
         R"("data:image/png;base64,/w==")", 0},
        // Only a wrapper the result made itself.
        {R::resultWithStatusMessageAsDictionary(
             ok, Dictionary{{"MLTType", "ArrayBuffer"}, {"data", "AAEC"}}),
         false, R"({"MLTType":"ArrayBuffer","data":"AAEC"})", 0},
    };
    for (const auto& c : cases) {
        // A new channel for each case starts the URL numbers at 1 again.
        FakeChannel channel;
        EXPECT_EQ(c.result.hasLargeBinary(), c.large) << c.json;
        EXPECT_EQ(c.result.argumentsAsJSON(&channel), c.json);
        ASSERT_EQ(channel.offered.size(), c.offered) << c.json;
        for (const auto& bytes : channel.offered) {
            EXPECT_EQ(*bytes, large);
        }
        // A channel that declines, or none: every part as base64, as before.
        FakeChannel declining;
        declining.declines = true;
        EXPECT_EQ(c.result.argumentsAsJSON(&declining), c.result.argumentsAsJSON());
    }
    // A copy of the result offers the same bytes, not a copy of them.
    const auto result = R::resultWithStatusMessageAsArrayBuffer(ok, large);
    const R copy = result;
    FakeChannel channel;
    result.argumentsAsJSON(&channel);
    copy.argumentsAsJSON(&channel);
    ASSERT_EQ(channel.offered.size(), 2U);
    // Pointers are compared, not contents: equal bytes at two addresses would mean that copying a
    // result copies its data.
    EXPECT_EQ(channel.offered[0].get(), channel.offered[1].get());

    const auto base64 = result.argumentsAsJSON();
    ASSERT_TRUE(base64);
    // Three bytes of 0x5A encode as "Wlpa", and the text repeats that group. No channel was
    // passed, so even large bytes come as base64.
    EXPECT_TRUE(base64->starts_with(R"({"MLTType":"ArrayBuffer","data":"WlpaWl)")) << *base64;
}

TEST(PluginResultTest, StatusAndMessageAreKept) {
    auto none = R::resultWithStatus(CommandStatus::Ok);
    EXPECT_EQ(none.status(), CommandStatus::Ok);
    EXPECT_FALSE(none.message().has_value());
    EXPECT_EQ(R().status(), CommandStatus::NoResult);

    // A multipart wrapper converts only the top level of its parts.
    auto multipart =
        R::resultWithStatusMessageAsMultipart(CommandStatus::Ok, List{List{Bytes{1}}, Bytes{2}});
    // The list holding Bytes{1} stays as it is; Bytes{2} stands at the top level and becomes a
    // wrapper dictionary.
    const Value& messages = *multipart.message()->asDictionary().find("messages");
    EXPECT_EQ(messages.asList()[0], Value(List{Bytes{1}}));
    EXPECT_TRUE(messages.asList()[1].isDictionary());
}

TEST(PluginResultTest, MessagesWithoutJsonFormGiveNoneAndTheListWritersLine) {
    struct Case {
        MLTPluginResult result;
        const char* line;
    };
    // Bytes given to the plain constructor get no wrapper, and JSON has no form for them, for
    // infinity or for NaN. Callers have to expect none from argumentsAsJSON().
    const Case cases[] = {
        {R(CommandStatus::Ok, Value(Bytes{1})),
         "NSArray JSONString error: Invalid type in JSON write (bytes)"},
        {R::resultWithStatusMessageAsDouble(CommandStatus::Ok,
                                            std::numeric_limits<double>::infinity()),
         "NSArray JSONString error: Invalid number value (infinite) in JSON write"},
        {R::resultWithStatusMessageAsDouble(CommandStatus::Ok,
                                            std::numeric_limits<double>::quiet_NaN()),
         "NSArray JSONString error: Invalid number value (NaN) in JSON write"},
        // Bytes nested in a multipart part are not converted.
        {R::resultWithStatusMessageAsMultipart(CommandStatus::Ok, List{List{Bytes{1}}}),
         "NSArray JSONString error: Invalid type in JSON write (bytes)"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.result.argumentsAsJSON(), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
}

TEST(PluginResultTest, KeepCallbackAndAssociatedObject) {
    auto result = R::resultWithStatus(CommandStatus::Ok);
    result.setKeepCallbackAsBool(true);
    EXPECT_TRUE(result.keepCallback());
    result.setKeepCallback(false);
    EXPECT_FALSE(result.keepCallback());

    auto object = std::make_shared<int>(7);
    std::weak_ptr<int> watch = object;
    // The move makes the result the only owner, so the weak pointer shows when it lets go: not
    // before the result is overwritten. The JSON text stays null, as the object does not become
    // part of the message.
    result.setAssociatedObject(std::move(object));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(result.argumentsAsJSON(), "null");
    result = R();
    EXPECT_TRUE(watch.expired());
}

TEST(PluginResultTest, VerboseFlagIsProcessWideAndInert) {
    EXPECT_FALSE(R::isVerbose());
    R::setVerbose(true);
    EXPECT_TRUE(R::isVerbose());
    EXPECT_EQ(R::resultWithStatusMessageAsInt(CommandStatus::Ok, 3).argumentsAsJSON(), "3");
    // The flag outlives the test in this process, so it is put back; the first check here needs it
    // off.
    R::setVerbose(false);
}

}  // namespace
}  // namespace marlet
