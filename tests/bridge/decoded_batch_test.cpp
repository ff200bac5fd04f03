/*
 * Checks the batch decoder against readJson, which serves as the reference: the same text goes
 * through both, and messages and arguments must come out equal. decode() takes a whole batch or
 * none of it, so one bad message late in the text refuses the good ones before it. A refusal does
 * not prove the text invalid, since readJson reads an integer such as 2^64 that the decoder does
 * not.
 */
#include "bridge/decoded_batch.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace marlet {
namespace {

// Messages of every kind of JSON value, with the numbers and escapes where two readers differ.
constexpr const char* kMessages[] = {
    R"(["File1","File","readAsText",["mltfile://localhost/persistent/saves/slot1.json","UTF-8",0,4097]])",
    R"([null,"Device","getDeviceInfo",[null,false,true,-0,-7]])",
    R"(["a","S","n",[9223372036854775807,9223372036854775808,18446744073709551615,-9223372036854775808]])",
    R"(["a","S","n",[0.1,-0.0,1e-400,-1e-400,1.7976931348623157e308,5e-324,1E2,2.5e+3]])",
    R"(["a","S","s",["caf\u00e9 \u2603","\ud83d\ude00","a\u0000b","\"\\\/\b\f\n\r\t","\u00e9t\u00e9"]])",
    R"(["a","S","o",[{"k":{"deep":[[],{},[{"x":null}]]},"k2":"v"},{"dup":1,"other":2,"dup":3}]])",
    R"(["a","S","w",[{"MLTType":"ArrayBuffer","data":"AAEC"}],"extra"])",
    R"({"not":"a command"})",
    R"(42)",
    R"([])",
};

// The size is 1 while the text holds just the bracket, so the comma is left out before the first
// message only.
std::string batchOf(std::initializer_list<std::string_view> messages) {
    std::string text = "[";
    for (std::string_view message : messages) {
        text += text.size() > 1 ? "," : "";
        text += message;
    }
    return text + "]";
}

TEST(DecodedBatchTest, ReadsEveryMessageAndArgumentAsReadJsonDoes) {
    std::string text = "[";
    for (const char* message : kMessages) {
        text += text.size() > 1 ? ",\n " : "";
        text += message;
    }
    text += "]";
    const auto expected = readJson(text);
    ASSERT_TRUE(expected.ok());
    const auto batch = MLTDecodedBatch::decode(text);
    ASSERT_TRUE(batch);
    const List& messages = expected->asList();
    ASSERT_EQ(batch->size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(kMessages[i]);
        EXPECT_EQ(batch->message(i), messages[i]);
        // A message without the form of a command, such as 42 or [], has no fourth element to read
        // as a list, so the argument checks are for the others.
        if (!batch->commandParts(i)) {
            continue;
        }
        const List& arguments = messages[i].asList()[3].asList();
        ASSERT_EQ(batch->argumentCount(i), arguments.size());
        for (std::size_t index = 0; index < arguments.size(); ++index) {
            EXPECT_EQ(batch->argument(i, index), arguments[index]);
        }
        // One past the last index gives none, so a caller can ask without checking the count
        // first.
        EXPECT_EQ(batch->argument(i, arguments.size()), std::nullopt);
    }
}

TEST(DecodedBatchTest, GivesNoneForWhatIsNoBatchOrWhatOnlyReadJsonReads) {
    const std::string deep =
        std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
    // In the batches that start with kMessages[0] the first message is well formed; a decoder that
    // stopped at the first usable message would accept them.
    const std::string cases[] = {
        batchOf({kMessages[0], R"(["b","S","a",[1,]])"}),  // a late message is malformed
        batchOf({kMessages[0], R"(["b","S","a",[1])"}),
        batchOf({kMessages[0], "[\"b\",\"S\",\"a\",[\"\xC3\x28\"]]"}),  // not UTF-8
        batchOf({kMessages[0], R"(["b","S","a",["\udc00"]])"}),         // a lone surrogate
        batchOf({kMessages[0], "[\"b\",\"S\",\"a\",[\"tab\there\"]]"}),
        batchOf({kMessages[0]}) + " x",
        std::string("[[\"b\",\"S\",\"a\",[]]]\0]", 14),
        deep,
        R"({"a":1})",
        R"("a string")",
        // readJson reads it (as a double); simdjson does not.
        batchOf({R"(["b","S","a",[18446744073709551616]])"}),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_FALSE(MLTDecodedBatch::decode(text));
    }
    // Together with the case one level deeper above, this pins the limit: kMaxJsonDepth nested
    // lists are accepted and one more is refused.
    const std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(MLTDecodedBatch::decode(deepest));
}

}  // namespace
}  // namespace marlet
