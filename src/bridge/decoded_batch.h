#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/value.h"

namespace marlet {

// A batch text decoded once into simdjson's flat form. Messages and their arguments are read
// from it as they run: no tree of values is built up front, only the values a command asks for.
// Immutable once made; any thread.
class MLTDecodedBatch {
  public:
    // What makes a message a command: [callbackId or null, service, action, [arguments...]].
    struct CommandParts {
        std::optional<std::string_view> callbackId;
        std::string_view service;
        std::string_view action;
    };

    // None when simdjson refuses the text, or when it is not a list: readJson then reads it,
    // to say why, or to read what simdjson cannot hold (integers beyond 64 bits), so that the
    // outcome is readJson's. The one text simdjson takes and readJson refuses holds a zero with
    // an exponent past 308 ("0e400"), which simdjson reads as zero.
    static std::shared_ptr<const MLTDecodedBatch> decode(std::string_view text);

    MLTDecodedBatch(const MLTDecodedBatch&) = delete;
    MLTDecodedBatch& operator=(const MLTDecodedBatch&) = delete;
    ~MLTDecodedBatch();

    // The number of messages.
    std::size_t size() const;
    // The parts of the message when it is a command (elements after the fourth are ignored).
    std::optional<CommandParts> commandParts(std::size_t message) const;
    // The whole message as a value, as readJson reads it.
    Value message(std::size_t message) const;
    // Of a command: the argument at the index, as readJson reads it; none past the last.
    std::optional<Value> argument(std::size_t message, std::size_t index) const;
    std::size_t argumentCount(std::size_t message) const;

  private:
    struct Tape;
    explicit MLTDecodedBatch(std::unique_ptr<Tape> tape);

    std::unique_ptr<Tape> tape_;
};

}  // namespace marlet
