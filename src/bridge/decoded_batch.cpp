#include "bridge/decoded_batch.h"

#include <simdjson.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/json.h"

namespace marlet {

namespace {

// Below this, a thread's parser keeps its buffers for the next batch; a bigger batch's are let
// go after it (a parser holds several bytes per byte of text).
constexpr std::size_t kKeptCapacity = 128 << 10;

Value valueOf(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::ARRAY: {
            const simdjson::dom::array array = element.get_array().value_unsafe();
            List list;
            list.reserve(array.size());
            for (simdjson::dom::element item : array) list.push_back(valueOf(item));
            return list;
        }
        case Type::OBJECT: {
            const simdjson::dom::object object = element.get_object().value_unsafe();
            Dictionary dictionary;
            dictionary.reserve(object.size());
            // set(): a repeated key keeps its first place and its last value, as readJson does.
            for (simdjson::dom::key_value_pair field : object) {
                dictionary.set(std::string(field.key), valueOf(field.value));
            }
            return dictionary;
        }
        case Type::INT64:
            return Value(element.get_int64().value_unsafe());
        case Type::UINT64:
            // Only above INT64_MAX, as Value keeps it.
            return Value(element.get_uint64().value_unsafe());
        case Type::DOUBLE:
            return Value(element.get_double().value_unsafe());
        case Type::STRING:
            return Value(element.get_string().value_unsafe());
        case Type::BOOL:
            return Value(element.get_bool().value_unsafe());
        case Type::NULL_VALUE:
            return Value(null);
    }
    return Value(null);
}

}  // namespace

struct MLTDecodedBatch::Tape {
    // A message, with its command parts read where it is decoded, while the tape is still in
    // that thread's cache: the main thread then reads them without walking the tape.
    struct Message {
        simdjson::dom::element value;
        std::optional<CommandParts> parts;
        // Of a command: its arguments.
        simdjson::dom::array arguments;
    };
    simdjson::dom::document document;
    std::vector<Message> messages;

    // Fills the message in place (it is written once per message, so no copy of it is made);
    // the parts are read when it is a command (elements after the fourth are ignored).
    static void read(simdjson::dom::element value, Message& into);
};

void MLTDecodedBatch::Tape::read(simdjson::dom::element value, Message& into) {
    into.value = value;
    simdjson::dom::array parts;
    if (value.get_array().get(parts) != simdjson::SUCCESS) {
        return;
    }
    auto part = parts.begin();
    const auto end = parts.end();
    const auto next = [&](simdjson::dom::element& element) {
        if (part == end) {
            return false;
        }
        element = *part;
        ++part;
        return true;
    };
    simdjson::dom::element id, service, action, arguments;
    if (!next(id) || !next(service) || !next(action) || !next(arguments) ||
        !(id.is_string() || id.is_null()) || !service.is_string() || !action.is_string() ||
        !arguments.is_array()) {
        return;
    }
    CommandParts& command = into.parts.emplace();
    if (id.is_string()) {
        command.callbackId = id.get_string().value_unsafe();
    }
    command.service = service.get_string().value_unsafe();
    command.action = action.get_string().value_unsafe();
    into.arguments = arguments.get_array().value_unsafe();
}

MLTDecodedBatch::MLTDecodedBatch(std::unique_ptr<Tape> tape) : tape_(std::move(tape)) {}

MLTDecodedBatch::~MLTDecodedBatch() = default;

std::shared_ptr<const MLTDecodedBatch> MLTDecodedBatch::decode(std::string_view text) {
    thread_local simdjson::dom::parser parser;
    // The depth limit is readJson's; growth keeps it, a new parser needs it set.
    if (parser.max_depth() != kMaxJsonDepth &&
        parser.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) {
        return nullptr;
    }
    auto tape = std::make_unique<Tape>();
    // The parser copies the text into its own padded buffer, which it keeps.
    simdjson::dom::element root;
    const simdjson::error_code parsed =
        parser.parse_into_document(tape->document, text.data(), text.size(), true).get(root);
    if (parser.capacity() > kKeptCapacity) {
        parser = simdjson::dom::parser();
    }
    simdjson::dom::array messages;
    if (parsed != simdjson::SUCCESS || root.get_array().get(messages) != simdjson::SUCCESS) {
        return nullptr;
    }
    tape->messages.resize(messages.size());
    auto next = tape->messages.begin();
    for (simdjson::dom::element message : messages) Tape::read(message, *next++);
    return std::shared_ptr<const MLTDecodedBatch>(new MLTDecodedBatch(std::move(tape)));
}

std::size_t MLTDecodedBatch::size() const {
    return tape_->messages.size();
}

std::optional<MLTDecodedBatch::CommandParts> MLTDecodedBatch::commandParts(
    std::size_t message) const {
    return tape_->messages[message].parts;
}

Value MLTDecodedBatch::message(std::size_t message) const {
    return valueOf(tape_->messages[message].value);
}

std::optional<Value> MLTDecodedBatch::argument(std::size_t message, std::size_t index) const {
    const Tape::Message& read = tape_->messages[message];
    simdjson::dom::element argument;
    if (!read.parts || read.arguments.at(index).get(argument) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return valueOf(argument);
}

std::size_t MLTDecodedBatch::argumentCount(std::size_t message) const {
    const Tape::Message& read = tape_->messages[message];
    return read.parts ? read.arguments.size() : 0;
}

}  // namespace marlet
