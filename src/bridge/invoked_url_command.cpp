#include "bridge/invoked_url_command.h"

#include <fmt/format.h>

#include <utility>

#include "bridge/decoded_batch.h"
#include "foundation/base64.h"
#include "foundation/json.h"

namespace marlet {

namespace {

// Enough of a rejected message to recognise it without flooding the console.
constexpr std::size_t kLoggedMessageLimit = 200;

// What is wrong when a position of a command message holds the wrong kind of value.
constexpr const char* kWrongPosition[] = {"the callback id (position 0) is not a string or null",
                                          "the service (position 1) is not a string",
                                          "the action (position 2) is not a string",
                                          "the arguments (position 3) are not a list"};

// The base64 text of a binary wrapper: {"MLTType": "ArrayBuffer", "data": text}. A "data" that
// is not a string gives nullptr, and the wrapper stays a dictionary.
const std::string* wrappedBase64(const Value& argument) {
    const Dictionary* wrapper = argument.dictionary();
    if (!wrapper)
        return nullptr;
    const Value* type = wrapper->find("MLTType");
    const std::string* typeName = type ? type->string() : nullptr;
    if (!typeName || *typeName != "ArrayBuffer")
        return nullptr;
    const Value* data = wrapper->find("data");
    return data ? data->string() : nullptr;
}

// Only the top level: wrappers nested deeper stay dictionaries. A wrapper whose "data" is not
// base64 text stays a dictionary too, for the plugin to refuse as a wrong type.
void massageArgument(Value& argument) {
    const std::string* data = wrappedBase64(argument);
    if (!data)
        return;
    if (auto bytes = base64Decode(*data))
        argument = Value(std::move(*bytes));
}

// Whether the argument is given (not the null marker) and of the kind asked for, if one is.
// Asking for Double also accepts an integer.
bool answersRequest(const Value& argument, std::optional<Value::Kind> andClass) {
    if (argument.isNull())
        return false;
    return !andClass || argument.kind() == *andClass ||
           (*andClass == Value::Kind::Double && argument.isInteger());
}

}  // namespace

std::optional<MLTInvokedUrlCommand> MLTInvokedUrlCommand::commandFromJson(Value message) {
    return initFromJson(std::move(message));
}

std::optional<MLTInvokedUrlCommand> MLTInvokedUrlCommand::initFromJson(Value message) {
    if (invalidMessageReason(message)) {
        return std::nullopt;
    }
    List& parts = *message.list();
    std::optional<std::string> id;
    if (std::string* text = parts[0].string())
        id = std::move(*text);
    return MLTInvokedUrlCommand(std::move(*parts[3].list()), std::move(id),
                                std::move(*parts[1].string()), std::move(*parts[2].string()));
}

std::optional<MLTInvokedUrlCommand> MLTInvokedUrlCommand::fromBatch(
    const std::shared_ptr<const MLTDecodedBatch>& batch, std::size_t message) {
    auto parts = batch->commandParts(message);
    if (!parts) {
        return std::nullopt;
    }
    // Made in place: one command per message makes this the run's hot path.
    std::optional<MLTInvokedUrlCommand> command;
    command.emplace(OfBatch{}, batch, message, parts->callbackId, parts->service, parts->action);
    return command;
}

std::optional<std::string> MLTInvokedUrlCommand::invalidMessageReason(const Value& message) {
    const List* parts = message.list();
    if (!parts) {
        return "it is not a list [callback id, service, action, arguments]";
    }
    if (parts->size() < 4) {
        return fmt::format("it has {} of the 4 elements [callback id, service, action, arguments]",
                           parts->size());
    }
    const bool fits[] = {(*parts)[0].isString() || (*parts)[0].isNull(), (*parts)[1].isString(),
                         (*parts)[2].isString(), (*parts)[3].isList()};
    for (std::size_t position = 0; position < 4; ++position) {
        if (!fits[position]) {
            return kWrongPosition[position];
        }
    }
    return std::nullopt;
}

std::string MLTInvokedUrlCommand::excerpt(const Value& message) {
    auto json = writeJson(message);
    if (!json)
        return "(not representable as JSON)";
    std::string text = std::move(*json);
    if (text.size() <= kLoggedMessageLimit)
        return text;
    // Cut at a character boundary, never inside a UTF-8 sequence.
    std::size_t cut = kLoggedMessageLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}

MLTInvokedUrlCommand::MLTInvokedUrlCommand(List arguments, std::optional<std::string> callbackId,
                                           std::string className, std::string methodName)
    : callbackId_(std::move(callbackId)),
      className_(std::move(className)),
      methodName_(std::move(methodName)),
      arguments_(std::move(arguments)) {
    for (Value& argument : arguments_) massageArgument(argument);
}

MLTInvokedUrlCommand::MLTInvokedUrlCommand(OfBatch,
                                           const std::shared_ptr<const MLTDecodedBatch>& batch,
                                           std::size_t message,
                                           std::optional<std::string_view> callbackId,
                                           std::string_view className, std::string_view methodName)
    : className_(className), methodName_(methodName), batch_(batch), message_(message) {
    if (callbackId) {
        callbackId_.emplace(*callbackId);
    }
}

List MLTInvokedUrlCommand::arguments() const {
    if (!batch_)
        return arguments_;
    List arguments;
    arguments.reserve(argumentCount());
    while (auto argument = batch_->argument(message_, arguments.size())) {
        massageArgument(*argument);
        arguments.push_back(std::move(*argument));
    }
    return arguments;
}

std::size_t MLTInvokedUrlCommand::argumentCount() const {
    return batch_ ? batch_->argumentCount(message_) : arguments_.size();
}

std::optional<Value> MLTInvokedUrlCommand::argumentAtIndex(
    std::size_t index, std::optional<Value> withDefault,
    std::optional<Value::Kind> andClass) const {
    if (batch_) {
        // Read into the value returned: no copy of the argument on the way out.
        std::optional<Value> read = batch_->argument(message_, index);
        if (!read)
            return withDefault;
        massageArgument(*read);
        if (!answersRequest(*read, andClass))
            return withDefault;
        return read;
    }
    if (index >= arguments_.size() || !answersRequest(arguments_[index], andClass))
        return withDefault;
    return arguments_[index];
}

}  // namespace marlet
