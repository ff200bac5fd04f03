/*
 * Turns JSON messages of the form [callback id, service, action, arguments] into commands and
 * checks each way to get one: from a parsed value, from a message of a decoded batch, and by the
 * constructor a plugin calls. The batch route is held to the results of the value route, including
 * the conversion of top-level ArrayBuffer wrappers into bytes. A message that is no command gives
 * none without a log line; the reason is asked for separately, so the caller can report it.
 */
#include "bridge/invoked_url_command.h"

#include <gtest/gtest.h>

#include "bridge/decoded_batch.h"
#include "foundation/json.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::LogCapture;

// A text that does not parse fails the test but gives a null value, so the calling test runs on
// and does not read an empty result.
Value json(std::string_view text) {
    auto value = readJson(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(*value) : Value();
}

std::optional<MLTInvokedUrlCommand> command(std::string_view text) {
    return MLTInvokedUrlCommand::commandFromJson(json(text));
}

TEST(InvokedUrlCommandTest, ReadsTheFourPositions) {
    auto cmd = command(R"(["File123", "File", "readAsText", ["a.txt", 0, null]])");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->callbackId(), "File123");
    EXPECT_EQ(cmd->className(), "File");
    EXPECT_EQ(cmd->methodName(), "readAsText");
    EXPECT_EQ(Value(cmd->arguments()), Value(List{"a.txt", 0, null}));
}

TEST(InvokedUrlCommandTest, NullCallbackIdBecomesNone) {
    auto cmd = command(R"([null, "Device", "getDeviceInfo", []])");
    ASSERT_TRUE(cmd);
    EXPECT_FALSE(cmd->callbackId().has_value());
}

TEST(InvokedUrlCommandTest, SaysWhyAMessageIsNoCommand) {
    const struct {
        const char* message;
        const char* reason;
    } cases[] = {
        {R"({"callbackId": "x"})", "it is not a list [callback id, service, action, arguments]"},
        {R"("just text")", "it is not a list [callback id, service, action, arguments]"},
        {R"([])", "it has 0 of the 4 elements [callback id, service, action, arguments]"},
        {R"(["id", "Svc", "act"])",
         "it has 3 of the 4 elements [callback id, service, action, arguments]"},
        {R"([1, "Svc", "act", []])", "the callback id (position 0) is not a string or null"},
        {R"(["id", null, "act", []])", "the service (position 1) is not a string"},
        {R"(["id", "Svc", 7, []])", "the action (position 2) is not a string"},
        {R"(["id", "Svc", "act", {"0": 1}])", "the arguments (position 3) are not a list"},
        {R"(["id", "Svc", "act", "args"])", "the arguments (position 3) are not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_EQ(MLTInvokedUrlCommand::invalidMessageReason(json(c.message)), c.reason);
        EXPECT_FALSE(command(c.message));
        EXPECT_TRUE(log.lines().empty()) << "the caller logs";
    }
    // A fifth element is no fault: the list has to reach four elements, and more behind the
    // arguments is no reason to refuse the message.
    EXPECT_EQ(MLTInvokedUrlCommand::invalidMessageReason(json(R"([null, "S", "a", [], 5])")),
              std::nullopt);
}

TEST(InvokedUrlCommandTest, LongExcerptsAreCutAtACharacterBoundary) {
    // After '["x' every 'é' (two bytes) starts at an odd offset, so a cut at an even byte
    // count falls inside one.
    std::string text = "[\"x";
    for (int i = 0; i < 300; ++i) text += "\xC3\xA9";
    text += "\"]";
    // The JSON text is 605 bytes long: 3 before the first "é", 600 for the 300 of them, 2 at the
    // end. The excerpt keeps less than 210, dots included.
    const std::string excerpt = MLTInvokedUrlCommand::excerpt(json(text));
    EXPECT_LT(excerpt.size(), 210u);
    EXPECT_EQ(excerpt.substr(excerpt.size() - 3), "...");
    // The two bytes before the dots must be a whole "é"; a cut inside one would leave its first
    // byte there alone.
    EXPECT_EQ(excerpt.substr(excerpt.size() - 5, 2), "\xC3\xA9");
    EXPECT_EQ(MLTInvokedUrlCommand::excerpt(json(R"([1,"a"])")), R"([1,"a"])");
}

TEST(InvokedUrlCommandTest, BinaryWrappersAtTheTopLevelBecomeBytes) {
    // AAEC is base64 for the bytes 0, 1, 2. Empty data makes a valid wrapper too and gives empty
    // bytes, not the dictionary.
    auto cmd = command(R"(["id", "S", "a", [
        "before",
        {"MLTType": "ArrayBuffer", "data": "AAEC"},
        {"MLTType": "ArrayBuffer", "data": ""},
        "after"]])");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(Value(cmd->arguments()), Value(List{"before", Bytes{0, 1, 2}, Bytes{}, "after"}));
}

TEST(InvokedUrlCommandTest, WhatIsNotAUsableWrapperStaysADictionary) {
    // Each row breaks one condition: data is missing, the type is another word or no string, or
    // data is not base64 or no string. The argument then stays as the page sent it instead of
    // failing the command.
    const char* arguments[] = {
        R"({"MLTType": "ArrayBuffer"})",
        R"({"MLTType": "Blob", "data": "AAEC"})",
        R"({"MLTType": ["ArrayBuffer"], "data": "AAEC"})",
        R"({"MLTType": "ArrayBuffer", "data": "not base64!"})",
        R"({"MLTType": "ArrayBuffer", "data": 12})",
    };
    for (const char* argument : arguments) {
        auto cmd = command(std::string(R"(["id", "S", "a", [)") + argument + "]]");
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->arguments()[0], json(argument)) << argument;
    }
    // The wrapper is one list deeper here; conversion looks only at the arguments themselves, so a
    // plugin finds a dictionary inside its list.
    auto nested = command(R"(["id", "S", "a", [[{"MLTType": "ArrayBuffer", "data": "AAEC"}]]])");
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->arguments()[0].asList()[0].isDictionary());
}

TEST(InvokedUrlCommandTest, PluginsBuildCommandsThemselves) {
    // The constructor converts wrappers as well, so commands built by a plugin look like those
    // from the page: AA== becomes one zero byte.
    MLTInvokedUrlCommand cmd(List{Dictionary{{"MLTType", "ArrayBuffer"}, {"data", "AA=="}}},
                             std::nullopt, "File", "write");
    EXPECT_EQ(cmd.arguments()[0], Value(Bytes{0}));
    EXPECT_EQ(cmd.methodName(), "write");
}

// The command the queue makes of a message of a decoded batch.
std::optional<MLTInvokedUrlCommand> batchCommand(std::string_view message) {
    // Wraps the message in a list of one, so its index is 0. A failed decode is reported here and
    // comes back as none, which keeps fromBatch() from getting an empty batch.
    const auto batch = MLTDecodedBatch::decode("[" + std::string(message) + "]");
    EXPECT_TRUE(batch) << message;
    return batch ? MLTInvokedUrlCommand::fromBatch(batch, 0) : std::nullopt;
}

TEST(InvokedUrlCommandTest, CommandsOfADecodedBatchAreTheCommandsOfItsValues) {
    const char* messages[] = {
        R"(["File123", "File", "readAsText", ["a.txt", 0, null, {"k": [1.5, "x"]}]])",
        R"([null, "Device", "getDeviceInfo", [], "extra"])",
        R"(["id", "S", "a", ["before", {"MLTType": "ArrayBuffer", "data": "AAEC"},
            {"MLTType": "ArrayBuffer", "data": "not base64!"},
            [{"MLTType": "ArrayBuffer", "data": "AAEC"}]]])",
        R"(["id", "Svc", "act"])",
        R"([1, "Svc", "act", []])",
        R"(["id", null, "act", []])",
        R"(["id", "Svc", 7, []])",
        R"(["id", "Svc", "act", {"0": 1}])",
        R"({"callbackId": "x"})",
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        const auto expected = command(message);
        const auto cmd = batchCommand(message);
        // Also covers the messages that are no command: both routes must refuse the same ones.
        // Stopping here on a difference keeps the optionals below from being read while empty.
        ASSERT_EQ(cmd.has_value(), expected.has_value());
        if (!cmd) {
            continue;
        }
        EXPECT_EQ(cmd->callbackId(), expected->callbackId());
        EXPECT_EQ(cmd->className(), expected->className());
        EXPECT_EQ(cmd->methodName(), expected->methodName());
        EXPECT_EQ(Value(cmd->arguments()), Value(expected->arguments()));
        EXPECT_EQ(cmd->argumentCount(), expected->arguments().size());
        const MLTInvokedUrlCommand copy = *cmd;  // keeps the batch alive
        EXPECT_EQ(Value(copy.arguments()), Value(expected->arguments()));
    }
}

TEST(InvokedUrlCommandTest, ArgumentAtIndex) {
    const MLTInvokedUrlCommand made(List{"text", null, 5, 2.5, true}, "id", "S", "a");
    // The same five arguments reach a command by the constructor and by a decoded batch, so every
    // row below is asked of both.
    const MLTInvokedUrlCommand read = *batchCommand(R"(["id","S","a",["text",null,5,2.5,true]])");
    struct Case {
        std::size_t index;
        // Without a fallback the answer for a missing or null argument is none. Without a kind, a
        // value that is not null is taken whatever its type.
        std::optional<Value> fallback;
        std::optional<Value::Kind> kind;
        std::optional<Value> expected;
    };
    const Case cases[] = {
        {0, std::nullopt, std::nullopt, Value("text")},
        {0, Value("d"), Value::Kind::String, Value("text")},
        {5, Value("d"), std::nullopt, Value("d")},       // index equal to the count
        {99, std::nullopt, std::nullopt, std::nullopt},  // no default: none
        {1, Value("d"), std::nullopt, Value("d")},       // the null marker
        {1, std::nullopt, std::nullopt, std::nullopt},
        {2, Value("d"), Value::Kind::String, Value("d")},  // a number, string asked
        {2, Value(0), Value::Kind::Integer, Value(5)},
        {2, Value(0.0), Value::Kind::Double, Value(5)},  // an integer is a double too
        {3, Value(0), Value::Kind::Integer, Value(0)},   // but not the other way round
        {4, Value(0), Value::Kind::Integer, Value(0)},   // a boolean is not a number
        {4, Value(false), Value::Kind::Bool, Value(true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(made.argumentAtIndex(c.index, c.fallback, c.kind), c.expected) << c.index;
        EXPECT_EQ(read.argumentAtIndex(c.index, c.fallback, c.kind), c.expected) << c.index;
    }
}

}  // namespace
}  // namespace marlet
