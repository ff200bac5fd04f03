#include "bridge/plugin_result.h"

#include <array>
#include <atomic>
#include <utility>

#include "bridge/binary_result_channel.h"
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

std::atomic<bool> verbose{false};

constexpr char kBinaryType[] = "ArrayBuffer";

Value binaryWrapper(Bytes bytes) {
    return Dictionary{{"MLTType", kBinaryType}, {"data", std::move(bytes)}};
}

// The bytes of a wrapper that still holds them.
const Bytes* heldBytes(const Value& value) {
    const Dictionary* wrapper = value.dictionary();
    const Value* type = wrapper ? wrapper->find("MLTType") : nullptr;
    if (type == nullptr || type->string() == nullptr || *type->string() != kBinaryType) {
        return nullptr;
    }
    const Value* data = wrapper->find("data");
    return data ? data->bytes() : nullptr;
}

// The wrapper as the page reads it.
Value pageWrapper(const Bytes& bytes, MLTBinaryResultChannel* channel) {
    if (channel != nullptr && bytes.size() >= MLTPluginResult::kBytesByUrl) {
        if (auto url = channel->offerOnce(bytes)) {
            return Dictionary{{"MLTType", "ArrayBufferURL"}, {"url", std::move(*url)}};
        }
    }
    return Dictionary{{"MLTType", kBinaryType}, {"data", base64Encode(bytes)}};
}

// The message with each wrapper's bytes in the page's form. Only an ArrayBuffer or a multipart
// message holds them.
Value pageMessage(const Value& message, MLTBinaryResultChannel* channel) {
    if (const Bytes* bytes = heldBytes(message)) {
        return pageWrapper(*bytes, channel);
    }
    List parts;
    for (const Value& part : message.asDictionary().find("messages")->asList()) {
        const Bytes* bytes = heldBytes(part);
        parts.push_back(bytes ? pageWrapper(*bytes, channel) : part);
    }
    return Dictionary{{"MLTType", "MultiPart"}, {"messages", std::move(parts)}};
}

}  // namespace

std::string_view MLTPluginResult::statusText(CommandStatus status) {
    const auto code = static_cast<std::int32_t>(status);
    if (code < 0 || static_cast<std::size_t>(code) >= kStatusTexts.size())
        return {};
    return kStatusTexts[static_cast<std::size_t>(code)];
}

MLTPluginResult MLTPluginResult::resultWithStatus(CommandStatus status) {
    return MLTPluginResult(status, std::nullopt);
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsString(
    CommandStatus status, std::optional<std::string> message) {
    if (!message)
        return MLTPluginResult(status, std::nullopt);
    return MLTPluginResult(status, Value(std::move(*message)));
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus status,
                                                                List message) {
    return MLTPluginResult(status, Value(std::move(message)));
}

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
    MLTPluginResult result(status, binaryWrapper(message));
    result.hasBinary_ = true;
    result.hasLargeBinary_ = message.size() >= kBytesByUrl;
    return result;
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus status,
                                                                    List messages) {
    bool hasBinary = false;
    bool hasLargeBinary = false;
    for (Value& part : messages) {
        if (Bytes* bytes = part.bytes()) {
            hasBinary = true;
            hasLargeBinary = hasLargeBinary || bytes->size() >= kBytesByUrl;
            part = binaryWrapper(std::move(*bytes));
        }
    }
    MLTPluginResult result(status,
                           Dictionary{{"MLTType", "MultiPart"}, {"messages", std::move(messages)}});
    result.hasBinary_ = hasBinary;
    result.hasLargeBinary_ = hasLargeBinary;
    return result;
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

MLTPluginResult::MLTPluginResult(CommandStatus status, std::optional<Value> message)
    : status_(status), message_(std::move(message)) {}

std::optional<std::string> MLTPluginResult::argumentsAsJSON(MLTBinaryResultChannel* channel) const {
    // The writer takes bare values too, so the message is written as it is: the same text as
    // writing it inside a list and dropping the brackets, without copying the message (unless
    // it has binary parts to put in the page's form).
    std::optional<Value> converted;
    if (message_ && hasBinary_) {
        converted = pageMessage(*message_, channel);
    }
    const std::optional<Value>& message = converted ? converted : message_;
    auto json = message ? writeJsonElement(*message) : writeJsonElement(Value());
    if (!json) {
        // The failure is the list writer's, as the message goes out as a list's element.
        Log::line("NSArray JSONString error: {}", json.error().message);
        return std::nullopt;
    }
    return std::move(*json);
}

}  // namespace marlet
