#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/value.h"

namespace marlet {

class MLTBinaryResultChannel;

enum class CommandStatus : std::int32_t {
    NoResult = 0,
    Ok = 1,
    ClassNotFound = 2,
    IllegalAccess = 3,
    InstantiationError = 4,
    MalformedUrl = 5,
    IoError = 6,
    InvalidAction = 7,
    JsonError = 8,
    Error = 9,
};

// A plugin's answer to one command: a status, an optional message for the page and whether
// the page keeps the callback for further results.
class MLTPluginResult {
  public:
    // Binary parts at least this large go to the page by a one-time URL when its engine
    // offers one: below it, base64 in the statement costs the page less than a fetch.
    static constexpr std::size_t kBytesByUrl = 64 * 1024;

    // The text of a status ("OK", "IO error" ...); empty for a code outside the table.
    static std::string_view statusText(CommandStatus status);

    static MLTPluginResult resultWithStatus(CommandStatus status);
    static MLTPluginResult resultWithStatusMessageAsString(CommandStatus status,
                                                           std::optional<std::string> message);
    static MLTPluginResult resultWithStatusMessageAsArray(CommandStatus status, List message);
    static MLTPluginResult resultWithStatusMessageAsInt(CommandStatus status, std::int32_t message);
    static MLTPluginResult resultWithStatusMessageAsNSInteger(CommandStatus status,
                                                              std::int64_t message);
    static MLTPluginResult resultWithStatusMessageAsNSUInteger(CommandStatus status,
                                                               std::uint64_t message);
    static MLTPluginResult resultWithStatusMessageAsDouble(CommandStatus status, double message);
    static MLTPluginResult resultWithStatusMessageAsBool(CommandStatus status, bool message);
    static MLTPluginResult resultWithStatusMessageAsDictionary(CommandStatus status,
                                                               Dictionary message);
    // {"MLTType": "ArrayBuffer", "data": base64 of the bytes}, or for large bytes
    // {"MLTType": "ArrayBufferURL", "url": where the page fetches them once}
    static MLTPluginResult resultWithStatusMessageAsArrayBuffer(CommandStatus status,
                                                                Bytes message);
    // {"MLTType": "ArrayBufferURL", "url": the URL}: bytes the page fetches once from where a
    // channel put them.
    static MLTPluginResult resultWithStatusMessageAsArrayBufferURL(CommandStatus status,
                                                                   std::string url);
    // The text "data:TYPE;base64,..." of the bytes, or for large bytes
    // {"MLTType": "DataURLByURL", "type": TYPE, "url": where the page fetches them once}, which
    // the page turns into the same text.
    static MLTPluginResult resultWithStatusMessageAsDataURL(CommandStatus status, std::string type,
                                                            Bytes message);
    // {"MLTType": "MultiPart", "messages": the list, each top-level Bytes as a binary wrapper}
    static MLTPluginResult resultWithStatusMessageAsMultipart(CommandStatus status, List messages);
    // {"code": errorCode}
    static MLTPluginResult resultWithStatusMessageToErrorObject(CommandStatus status,
                                                                std::int32_t errorCode);

    // Process-wide; nothing reads it, results do not depend on it.
    static void setVerbose(bool verbose);
    static bool isVerbose();

    // NoResult, no message.
    MLTPluginResult();
    MLTPluginResult(CommandStatus status, std::optional<Value> message);

    CommandStatus status() const { return status_; }
    const std::optional<Value>& message() const { return message_; }
    bool keepCallback() const { return keepCallback_; }
    void setKeepCallback(bool keepCallback) { keepCallback_ = keepCallback; }
    void setKeepCallbackAsBool(bool keepCallback) { setKeepCallback(keepCallback); }
    // Kept alive as long as the result; never sent to the page.
    const std::shared_ptr<void>& associatedObject() const { return associatedObject_; }
    void setAssociatedObject(std::shared_ptr<void> object) {
        associatedObject_ = std::move(object);
    }

    // Whether a binary part of the message is at least kBytesByUrl long.
    bool hasLargeBinary() const;

    // The JSON text of the message (null when there is none), also a bare string, number,
    // true, false or null; large binary parts as one-time URLs of the channel, when it gives
    // them. nullopt, with the list writer's log line, when the message has no JSON form (bytes
    // outside a wrapper, non-finite numbers).
    std::optional<std::string> argumentsAsJSON(MLTBinaryResultChannel* channel = nullptr) const;
    // The same appended to the text; false, with the text as it was, when there is none.
    bool appendArgumentsAsJSON(std::string& text, MLTBinaryResultChannel* channel = nullptr) const;

  private:
    CommandStatus status_;
    std::optional<Value> message_;
    bool keepCallback_ = false;
    // The bytes of the binary wrappers, kept aside until the message is written (the wrappers in
    // the message hold only their type) and shared by copies of the result: one for an
    // ArrayBuffer or a data URL, one for each part of a multipart message (null for the parts that
    // are not binary), none for every other message.
    std::vector<std::shared_ptr<const Bytes>> binaries_;
    std::shared_ptr<void> associatedObject_;
};

}  // namespace marlet
