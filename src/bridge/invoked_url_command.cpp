#include "bridge/invoked_url_command.h"

#include <utility>

#include "foundation/base64.h"
#include "foundation/json.h"
#include "foundation/log.h"

namespace marlet {

namespace {

// Enough of a rejected message to recognise it without flooding the console.
constexpr std::size_t kLoggedMessageLimit = 200;

std::string describe(const Value& message) {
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

}  // namespace

std::optional<MLTInvokedUrlCommand> MLTInvokedUrlCommand::commandFromJson(Value message) {
    return initFromJson(std::move(message));
}

std::optional<MLTInvokedUrlCommand> MLTInvokedUrlCommand::initFromJson(Value message) {
    List* parts = message.list();
    const bool complete = parts && parts->size() >= 4;
    Value* callbackId = complete ? &(*parts)[0] : nullptr;
    std::string* service = complete ? (*parts)[1].string() : nullptr;
    std::string* action = complete ? (*parts)[2].string() : nullptr;
    List* arguments = complete ? (*parts)[3].list() : nullptr;
    if (!callbackId || !(callbackId->isString() || callbackId->isNull()) || !service || !action ||
        !arguments) {
        Log::line("Invalid command message: {}", describe(message));
        return std::nullopt;
    }
    std::optional<std::string> id;
    if (std::string* text = callbackId->string())
        id = std::move(*text);
    return MLTInvokedUrlCommand(std::move(*arguments), std::move(id), std::move(*service),
                                std::move(*action));
}

MLTInvokedUrlCommand::MLTInvokedUrlCommand(List arguments, std::optional<std::string> callbackId,
                                           std::string className, std::string methodName)
    : callbackId_(std::move(callbackId)),
      className_(std::move(className)),
      methodName_(std::move(methodName)),
      arguments_(std::move(arguments)) {
    massageArguments();
}

void MLTInvokedUrlCommand::massageArguments() {
    // Only the top level: wrappers nested deeper stay dictionaries. A wrapper whose "data" is
    // not base64 text stays a dictionary too, for the plugin to refuse as a wrong type.
    for (Value& argument : arguments_) {
        const std::string* data = wrappedBase64(argument);
        if (!data)
            continue;
        if (auto bytes = base64Decode(*data))
            argument = Value(std::move(*bytes));
    }
}

std::optional<Value> MLTInvokedUrlCommand::argumentAtIndex(
    std::size_t index, std::optional<Value> withDefault,
    std::optional<Value::Kind> andClass) const {
    if (index >= arguments_.size())
        return withDefault;
    const Value& argument = arguments_[index];
    if (argument.isNull())
        return withDefault;
    if (andClass) {
        const bool matches = argument.kind() == *andClass ||
                             (*andClass == Value::Kind::Double && argument.isInteger());
        if (!matches)
            return withDefault;
    }
    return argument;
}

}  // namespace marlet
