/*
 * Builds the answers that plugins send to the page and turns their messages into JSON text. The
 * factories wrap each kind of message in a Value and end in the one two-argument constructor;
 * bytes are first changed into a tagged base64 dictionary, since raw bytes have no JSON form.
 * Nothing is checked while building, so an unwritable message shows up only when argumentsAsJSON
 * runs.
 */
#include "bridge/plugin_result.h"

#include <array>
#include <atomic>
#include <utility>

#include "foundation/base64.h"
#include "foundation/json.h"
#include "foundation/log.h"

namespace marlet {

namespace {

// Indexed by status code.
constexpr std::array<std::string_view, 10> kStatusTexts = {
    "No result",     "OK",       "Class not found", "Illegal access", "Instantiation error",
    "Malformed url", "IO error", "Invalid action",  "JSON error",     "Error",
};

// Atomic so that it can be set and read from different threads without a lock.
std::atomic<bool> verbose{false};

// The MLTType entry marks the dictionary as binary data, telling it apart from a plain dictionary
// that holds a base64 string.
Value binaryWrapper(const Bytes& bytes) {
    return Dictionary{{"MLTType", "ArrayBuffer"}, {"data", base64Encode(bytes)}};
}

}  // namespace

std::string_view MLTPluginResult::statusText(CommandStatus status) {
    const auto code = static_cast<std::int32_t>(status);
    // The enum has a fixed underlying type, so a cast can produce codes with no enumerator. The
    // range test keeps those off the table: 9 gives "Error", while 10 and -1 give an empty view.
    if (code < 0 || static_cast<std::size_t>(code) >= kStatusTexts.size())
        return {};
    return kStatusTexts[static_cast<std::size_t>(code)];
}

MLTPluginResult MLTPluginResult::resultWithStatus(CommandStatus status) {
    return MLTPluginResult(status, std::nullopt);
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsString(
    CommandStatus status, std::optional<std::string> message) {
    // No string and an empty string differ: the first leaves the result without a message, written
    // as null, and the second is sent as "".
    if (!message)
        return MLTPluginResult(status, std::nullopt);
    return MLTPluginResult(status, Value(std::move(*message)));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus status,
                                                                List message) {
    return MLTPluginResult(status, Value(std::move(message)));
}

// The integer factories differ in the type they hand to Value. An argument is converted to the
// parameter type first, so 3000000000 passed here would become -1294967296; such values need the
// 64-bit forms.
MLTPluginResult MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus status,
                                                              std::int32_t message) {
    return MLTPluginResult(status, Value(message));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsNSInteger(CommandStatus status,
                                                                    std::int64_t message) {
    return MLTPluginResult(status, Value(message));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsNSUInteger(CommandStatus status,
                                                                     std::uint64_t message) {
    return MLTPluginResult(status, Value(message));
}

// NaN and infinity are accepted here but make argumentsAsJSON give nullopt later.
MLTPluginResult MLTPluginResult::resultWithStatusMessageAsDouble(CommandStatus status,
                                                                 double message) {
    return MLTPluginResult(status, Value(message));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsBool(CommandStatus status, bool message) {
    return MLTPluginResult(status, Value(message));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsDictionary(CommandStatus status,
                                                                     Dictionary message) {
    return MLTPluginResult(status, Value(std::move(message)));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsArrayBuffer(CommandStatus status,
                                                                      const Bytes& message) {
    return MLTPluginResult(status, binaryWrapper(message));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus status,
                                                                    List messages) {
    // Only the top level is searched, so bytes nested in an inner list or dictionary stay raw and
    // make argumentsAsJSON fail. The wrapper is complete before the assignment replaces the part
    // that the bytes pointer refers into.
    for (Value& part : messages) {
        if (const Bytes* bytes = part.bytes())
            part = binaryWrapper(*bytes);
    }
    return MLTPluginResult(status,
                           Dictionary{{"MLTType", "MultiPart"}, {"messages", std::move(messages)}});
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageToErrorObject(CommandStatus status,
                                                                      std::int32_t errorCode) {
    return MLTPluginResult(status, Dictionary{{"code", errorCode}});
}

void MLTPluginResult::setVerbose(bool value) {
    verbose = value;
}

bool MLTPluginResult::isVerbose() {
    return verbose;
}

MLTPluginResult::MLTPluginResult() : MLTPluginResult(CommandStatus::NoResult, std::nullopt) {}

// keepCallback_ starts out false whichever factory is used, so a plugin with more results to come
// must call setKeepCallback(true) on each result that is not the last.
MLTPluginResult::MLTPluginResult(CommandStatus status, std::optional<Value> message)
    : status_(status), message_(std::move(message)) {}

// nullopt means failure alone: a result without a message gives the text null, just as an explicit
// null value does. A string keeps its JSON quotes, so hi comes out as four characters.
std::optional<std::string> MLTPluginResult::argumentsAsJSON() const {
    // The writer takes bare values too, so the message is written as it is: the same text as
    // writing it inside a list and dropping the brackets, without copying the message.
    auto json = message_ ? writeJsonElement(*message_) : writeJsonElement(Value());
    if (!json) {
        // The failure is the list writer's, as the message goes out as a list's element.
        Log::line("NSArray JSONString error: {}", json.error().message);
        return std::nullopt;
    }
    return std::move(*json);
}

}  // namespace marlet
