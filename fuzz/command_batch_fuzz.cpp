// Feeds arbitrary bytes to the command path: JSON text -> Value -> commands -> the JSON of a
// result carrying each command's arguments. Whatever reads must also write and read back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "bridge/invoked_url_command.h"
#include "bridge/json_helpers.h"
#include "bridge/plugin_result.h"
#include "foundation/json.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto batch = readJson(text);
    if (!batch) return 0;
    checkRoundTrip(*batch);
    check(mlt_JSONFragment(text).has_value());
    check(mlt_JSONObject(text).has_value() == (batch->isList() || batch->isDictionary()));

    List* messages = batch->list();
    if (!messages) return 0;
    for (Value& message : *messages) {
        auto command = MLTInvokedUrlCommand::commandFromJson(std::move(message));
        if (!command) continue;
        // Converted binary arguments are bytes, which only the multipart wrapper can carry.
        auto result = MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus::Ok,
                                                                          command->arguments());
        auto json = result.argumentsAsJSON();
        check(json.has_value());
        check(command->argumentAtIndex(command->arguments().size()) == std::nullopt);
    }
    return 0;
}
