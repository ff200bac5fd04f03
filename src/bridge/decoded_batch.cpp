#include "bridge/decoded_batch.h"

#include <simdjson.h>

#include <array>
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

// The first four elements of a message that is a list of at least four.
std::optional<std::array<simdjson::dom::element, 4>> firstFour(simdjson::dom::element message) {
    simdjson::dom::array parts;
    if (message.get_array().get(parts) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::array<simdjson::dom::element, 4> four;
    std::size_t count = 0;
    for (auto it = parts.begin(); it != parts.end() && count < four.size(); ++it) {
        four[count++] = *it;
    }
    if (count < four.size()) {
        return std::nullopt;
    }
    return four;
}

}  // namespace

struct MLTDecodedBatch::Tape {
    simdjson::dom::document document;
    std::vector<simdjson::dom::element> messages;
};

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
    tape->messages.reserve(messages.size());
    for (simdjson::dom::element message : messages) tape->messages.push_back(message);
    return std::shared_ptr<const MLTDecodedBatch>(new MLTDecodedBatch(std::move(tape)));
}

std::size_t MLTDecodedBatch::size() const {
    return tape_->messages.size();
}

std::optional<MLTDecodedBatch::CommandParts> MLTDecodedBatch::commandParts(
    std::size_t message) const {
    const auto parts = firstFour(tape_->messages[message]);
    if (!parts) {
        return std::nullopt;
    }
    const auto& [id, service, action, arguments] = *parts;
    if (!(id.is_string() || id.is_null()) || !service.is_string() || !action.is_string() ||
        !arguments.is_array()) {
        return std::nullopt;
    }
    std::optional<std::string_view> callbackId;
    if (id.is_string()) {
        callbackId = id.get_string().value_unsafe();
    }
    return CommandParts{callbackId, service.get_string().value_unsafe(),
                        action.get_string().value_unsafe()};
}

Value MLTDecodedBatch::message(std::size_t message) const {
    return valueOf(tape_->messages[message]);
}

std::optional<Value> MLTDecodedBatch::argument(std::size_t message, std::size_t index) const {
    simdjson::dom::element argument;
    if (tape_->messages[message].at(3).at(index).get(argument) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return valueOf(argument);
}

std::size_t MLTDecodedBatch::argumentCount(std::size_t message) const {
    simdjson::dom::array arguments;
    if (tape_->messages[message].at(3).get_array().get(arguments) != simdjson::SUCCESS) {
        return 0;
    }
    return arguments.size();
}

}  // namespace marlet
