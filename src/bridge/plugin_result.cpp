#include "bridge/plugin_result.h"

#include <fmt/format.h>

#include <algorithm>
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

// Atomic so that it can be set and read from different threads without a lock.
std::atomic<bool> verbose{false};

constexpr char kBinaryType[] = "ArrayBuffer";
constexpr char kBinaryUrlType[] = "ArrayBufferURL";
constexpr char kMultipartType[] = "MultiPart";
constexpr char kDataUrlType[] = "DataURL";

// A binary wrapper whose bytes are kept aside.
Value binaryWrapper() {
    return Dictionary{{"MLTType", kBinaryType}};
}

// The wrapper as the page reads it.
Value pageWrapper(const std::shared_ptr<const Bytes>& bytes, MLTBinaryResultChannel* channel) {
    if (channel != nullptr && bytes->size() >= MLTPluginResult::kBytesByUrl) {
        if (auto url = channel->offerOnce(bytes)) {
            return Dictionary{{"MLTType", kBinaryUrlType}, {"url", std::move(*url)}};
        }
    }
    return Dictionary{{"MLTType", kBinaryType}, {"data", base64Encode(*bytes)}};
}

// A data URL's text, or where the page fetches its bytes.
Value pageDataUrl(const std::string& type, const std::shared_ptr<const Bytes>& bytes,
                  MLTBinaryResultChannel* channel) {
    if (channel != nullptr && bytes->size() >= MLTPluginResult::kBytesByUrl) {
        if (auto url = channel->offerOnce(bytes)) {
            return Dictionary{
                {"MLTType", "DataURLByURL"}, {"type", type}, {"url", std::move(*url)}};
        }
    }
    return Value(fmt::format("data:{};base64,{}", type, base64Encode(*bytes)));
}

// The message with the bytes of its binary wrappers in the page's form.
Value pageMessage(const Value& message, const std::vector<std::shared_ptr<const Bytes>>& binaries,
                  MLTBinaryResultChannel* channel) {
    const Dictionary& wrapper = message.asDictionary();
    const Value& kind = *wrapper.find("MLTType");
    if (kind == Value(kDataUrlType)) {
        return pageDataUrl(wrapper.find("type")->asString(), binaries.front(), channel);
    }
    if (kind != Value(kMultipartType)) {
        return pageWrapper(binaries.front(), channel);
    }
    const List& given = wrapper.find("messages")->asList();
    List parts;
    parts.reserve(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        parts.push_back(binaries[i] ? pageWrapper(binaries[i], channel) : given[i]);
    }
    return Dictionary{{"MLTType", kMultipartType}, {"messages", std::move(parts)}};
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
                                                                      Bytes message) {
    MLTPluginResult result(status, binaryWrapper());
    result.binaries_.push_back(std::make_shared<const Bytes>(std::move(message)));
    return result;
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsArrayBufferURL(CommandStatus status,
                                                                         std::string url) {
    return MLTPluginResult(status,
                           Dictionary{{"MLTType", kBinaryUrlType}, {"url", std::move(url)}});
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsDataURL(CommandStatus status,
                                                                  std::string type, Bytes message) {
    MLTPluginResult result(status,
                           Dictionary{{"MLTType", kDataUrlType}, {"type", std::move(type)}});
    result.binaries_.push_back(std::make_shared<const Bytes>(std::move(message)));
    return result;
}

MLTPluginResult MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus status,
                                                                    List messages) {
    std::vector<std::shared_ptr<const Bytes>> binaries;
    for (Value& part : messages) {
        Bytes* bytes = part.bytes();
        binaries.push_back(bytes ? std::make_shared<const Bytes>(std::move(*bytes)) : nullptr);
        if (bytes) {
            part = binaryWrapper();
        }
    }
    MLTPluginResult result(
        status, Dictionary{{"MLTType", kMultipartType}, {"messages", std::move(messages)}});
    if (std::any_of(binaries.begin(), binaries.end(), [](const auto& bytes) { return bytes; })) {
        result.binaries_ = std::move(binaries);
    }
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

// keepCallback_ starts out false whichever factory is used, so a plugin with more results to come
// must call setKeepCallback(true) on each result that is not the last.
MLTPluginResult::MLTPluginResult(CommandStatus status, std::optional<Value> message)
    : status_(status), message_(std::move(message)) {}

bool MLTPluginResult::hasLargeBinary() const {
    return std::any_of(binaries_.begin(), binaries_.end(),
                       [](const auto& bytes) { return bytes && bytes->size() >= kBytesByUrl; });
}

std::optional<std::string> MLTPluginResult::argumentsAsJSON(MLTBinaryResultChannel* channel) const {
    std::string json;
    if (!appendArgumentsAsJSON(json, channel)) {
        return std::nullopt;
    }
    return json;
}

bool MLTPluginResult::appendArgumentsAsJSON(std::string& text,
                                            MLTBinaryResultChannel* channel) const {
    // The writer takes bare values too, so the message is written as it is: the same text as
    // writing it inside a list and dropping the brackets, without copying the message (unless
    // it has binary parts to put in the page's form).
    std::optional<Value> converted;
    if (message_ && !binaries_.empty()) {
        converted = pageMessage(*message_, binaries_, channel);
    }
    const std::optional<Value>& message = converted ? converted : message_;
    auto failure = message ? appendJsonElement(*message, text) : appendJsonElement(Value(), text);
    if (failure) {
        // The failure is the list writer's, as the message goes out as a list's element.
        Log::line("NSArray JSONString error: {}", failure->message);
        return false;
    }
    return true;
}

}  // namespace marlet
