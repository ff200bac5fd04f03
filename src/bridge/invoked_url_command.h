#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/value.h"

namespace marlet {

class MLTDecodedBatch;

// One call from the page: [callbackId or null, service, action, [arguments...]], parsed and
// immutable. Binary wrappers at the top level of the arguments arrive as Bytes. A command of a
// decoded batch reads each argument from the batch when it is asked for, and keeps the batch.
class MLTInvokedUrlCommand {
  public:
    // Both give no command when the message is not a list that starts with a string or null, a
    // string, a string and a list (invalidMessageReason says why). Elements after the fourth
    // are ignored.
    static std::optional<MLTInvokedUrlCommand> commandFromJson(Value message);
    static std::optional<MLTInvokedUrlCommand> initFromJson(Value message);
    // The same for a message of a decoded batch.
    static std::optional<MLTInvokedUrlCommand> fromBatch(
        const std::shared_ptr<const MLTDecodedBatch>& batch, std::size_t message);
    // What keeps a message from being a command, in words ("the service (position 1) is not a
    // string"); none when it is one.
    static std::optional<std::string> invalidMessageReason(const Value& message);
    // The message's JSON text for a log line, cut to a readable length.
    static std::string excerpt(const Value& message);

    MLTInvokedUrlCommand(List arguments, std::optional<std::string> callbackId,
                         std::string className, std::string methodName);

    // The argument at the index, or withDefault when there is none, when it is the null
    // marker, or when andClass is given and the argument is of another kind. Asking for
    // Double also accepts an integer: the page's numbers do not tell 2 from 2.0.
    std::optional<Value> argumentAtIndex(std::size_t index,
                                         std::optional<Value> withDefault = std::nullopt,
                                         std::optional<Value::Kind> andClass = std::nullopt) const;

    const std::optional<std::string>& callbackId() const { return callbackId_; }
    const std::string& className() const { return className_; }
    const std::string& methodName() const { return methodName_; }
    List arguments() const;
    std::size_t argumentCount() const;

  private:
    // Only this class makes one, yet std::optional can make it in place.
    struct OfBatch {
        explicit OfBatch() = default;
    };

  public:
    MLTInvokedUrlCommand(OfBatch, const std::shared_ptr<const MLTDecodedBatch>& batch,
                         std::size_t message, std::optional<std::string_view> callbackId,
                         std::string_view className, std::string_view methodName);

  private:
    std::optional<std::string> callbackId_;
    std::string className_;
    std::string methodName_;
    // Made of values: the arguments. Of a batch: none, the batch and the message's place in it.
    List arguments_;
    std::shared_ptr<const MLTDecodedBatch> batch_;
    std::size_t message_ = 0;
};

}  // namespace marlet
