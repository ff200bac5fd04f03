// Feeds arbitrary bytes to the command path: JSON text -> Value -> commands -> the JSON of a
// result carrying each command's arguments. Whatever reads must also write and read back equal,
// and the queue's decoded batch must hold what readJson reads, or be refused where readJson is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/decoded_batch.h"
#include "bridge/invoked_url_command.h"
#include "bridge/json_helpers.h"
#include "bridge/plugin_result.h"
#include "foundation/json.h"
#include "fuzz_support.h"

namespace {

using namespace marlet;

using marlet::fuzz::check;

// A value read from JSON has a JSON form, and that form reads back as the same value.
void checkRoundTrip(const Value& value) {
    for (auto written : {writeJson(value), writePrettyJson(value)}) {
        check(written.ok());
        auto reread = readJson(*written);
        check(reread.ok() && *reread == value);
    }
}

// Each message of the decoded batch, and each command made of it, is the one of the values.
void checkDecodedBatch(std::string_view text, const Value& batch) {
    const auto decoded = MLTDecodedBatch::decode(text);
    if (!decoded)
        return;  // readJson's reading is used, as for a text simdjson refuses
    const List* messages = batch.list();
    check(messages != nullptr && decoded->size() == messages->size());
    for (std::size_t i = 0; i < messages->size(); ++i) {
        check(decoded->message(i) == (*messages)[i]);
        auto expected = MLTInvokedUrlCommand::commandFromJson((*messages)[i]);
        auto command = MLTInvokedUrlCommand::fromBatch(decoded, i);
        check(command.has_value() == expected.has_value());
        if (!command)
            continue;
        check(command->callbackId() == expected->callbackId());
        check(command->className() == expected->className());
        check(command->methodName() == expected->methodName());
        check(Value(command->arguments()) == Value(expected->arguments()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto batch = readJson(text);
    if (!batch) {
        // A text readJson refuses runs nothing, but for a zero with an exponent past 308, which
        // RapidJSON refuses and simdjson reads as zero.
        check(MLTDecodedBatch::decode(text) == nullptr ||
              batch.error().message.starts_with("Number too big to be stored in double."));
        return 0;
    }
    checkDecodedBatch(text, *batch);
    checkRoundTrip(*batch);
    check(mlt_JSONFragment(text).has_value());
    check(mlt_JSONObject(text).has_value() == (batch->isList() || batch->isDictionary()));

    List* messages = batch->list();
    if (!messages)
        return 0;
    for (Value& message : *messages) {
        auto command = MLTInvokedUrlCommand::commandFromJson(std::move(message));
        if (!command)
            continue;
        // Converted binary arguments are bytes, which only the multipart wrapper can carry.
        auto result = MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus::Ok,
                                                                          command->arguments());
        auto json = result.argumentsAsJSON();
        check(json.has_value());
        check(command->argumentAtIndex(command->arguments().size()) == std::nullopt);
    }
    return 0;
}
