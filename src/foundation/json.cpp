#include "foundation/json.h"

#include <fmt/format.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace marlet {

namespace {

// SAX handler that builds a Value with an explicit stack of open containers. Refusing to open
// a container beyond kMaxJsonDepth also bounds the reader's own recursion.
class ValueBuilder {
  public:
    bool Null() { return add(Value()); }
    bool Bool(bool b) { return add(Value(b)); }
    bool Int(int n) { return add(Value(n)); }
    bool Uint(unsigned n) { return add(Value(n)); }
    bool Int64(std::int64_t n) { return add(Value(n)); }
    bool Uint64(std::uint64_t n) { return add(Value(n)); }
    bool Double(double d) { return add(Value(d)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        return add(Value(std::string(s, length)));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        frames_.back().key.assign(s, length);
        return true;
    }
    bool StartObject() { return open(Value(Dictionary())); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Value(List())); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool tooDeep() const { return tooDeep_; }
    Value take() { return std::move(root_); }

  private:
    struct Frame {
        Value container;
        std::string key;
    };

    bool add(Value value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& top = frames_.back();
        if (List* list = top.container.list()) {
            list->push_back(std::move(value));
        } else {
            top.container.asDictionary().set(std::move(top.key), std::move(value));
        }
        return true;
    }

    bool open(Value container) {
        if (frames_.size() >= kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        frames_.push_back(Frame{std::move(container), {}});
        return true;
    }

    bool close() {
        Value done = std::move(frames_.back().container);
        frames_.pop_back();
        return add(std::move(done));
    }

    std::vector<Frame> frames_;
    Value root_;
    bool tooDeep_ = false;
};

bool isJsonWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The same rules as the reader's kParseValidateEncodingFlag.
bool isValidUtf8(std::string_view s) {
    struct Discard {
        void Put(char) {}
    } discard;
    rapidjson::MemoryStream stream(s.data(), s.size());
    while (stream.Tell() < s.size()) {
        if (!rapidjson::UTF8<>::Validate(stream, discard))
            return false;
    }
    return true;
}

Error readError(std::string_view what, std::size_t offset) {
    return Error{fmt::format("{} (at offset {})", what, offset)};
}

template <typename Writer>
class Emitter {
  public:
    explicit Emitter(Writer& writer) : writer_(writer) {}

    // Returns the reason when the value has no JSON form.
    std::optional<std::string> emit(const Value& value, std::size_t depth) {
        switch (value.kind()) {
            case Value::Kind::Null:
                writer_.Null();
                return std::nullopt;
            case Value::Kind::Bool:
                writer_.Bool(value.asBool());
                return std::nullopt;
            case Value::Kind::Integer:
                if (auto n = value.int64()) {
                    writer_.Int64(*n);
                } else {
                    writer_.Uint64(*value.uint64());
                }
                return std::nullopt;
            case Value::Kind::Double: {
                const double d = value.asDouble();
                if (std::isnan(d))
                    return "Invalid number value (NaN) in JSON write";
                if (std::isinf(d))
                    return "Invalid number value (infinite) in JSON write";
                writer_.Double(d);
                return std::nullopt;
            }
            case Value::Kind::String:
                return string(value.asString(), false);
            case Value::Kind::Bytes:
                return "Invalid type in JSON write (bytes)";
            case Value::Kind::List:
                return emit(value.asList(), depth);
            case Value::Kind::Dictionary:
                return emit(value.asDictionary(), depth);
        }
        return "Invalid type in JSON write";
    }

    std::optional<std::string> emit(const List& list, std::size_t depth) {
        if (depth >= kMaxJsonDepth)
            return tooDeep();
        writer_.StartArray();
        for (const Value& item : list) {
            if (auto failure = emit(item, depth + 1))
                return failure;
        }
        writer_.EndArray();
        return std::nullopt;
    }

    std::optional<std::string> emit(const Dictionary& dictionary, std::size_t depth) {
        if (depth >= kMaxJsonDepth)
            return tooDeep();
        writer_.StartObject();
        for (const auto& [key, item] : dictionary) {
            if (auto failure = string(key, true))
                return failure;
            if (auto failure = emit(item, depth + 1))
                return failure;
        }
        writer_.EndObject();
        return std::nullopt;
    }

  private:
    static std::string tooDeep() {
        return fmt::format("Nesting deeper than {} levels in JSON write", kMaxJsonDepth);
    }

    std::optional<std::string> string(const std::string& s, bool isKey) {
        if (s.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
            return "String too long in JSON write";
        }
        if (!isValidUtf8(s))
            return "Invalid UTF-8 in string in JSON write";
        const auto length = static_cast<rapidjson::SizeType>(s.size());
        const bool written =
            isKey ? writer_.Key(s.data(), length) : writer_.String(s.data(), length);
        if (!written)
            return "Invalid UTF-8 in string in JSON write";
        return std::nullopt;
    }

    Writer& writer_;
};

// The writers' own kWriteValidateEncodingFlag cannot be used: PrettyWriter in the packaged
// RapidJSON does not compile with it. Strings are checked before they are written instead.
using CompactWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

template <typename Writer, typename T>
Result<std::string> write(const T& value) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    Emitter<Writer> emitter(writer);
    if (auto failure = emitter.emit(value, 0))
        return Error{std::move(*failure)};
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

Result<Value> readJson(std::string_view text) {
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    ValueBuilder builder;
    constexpr unsigned kFlags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;
    rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, builder);
    if (parsed.IsError()) {
        if (builder.tooDeep()) {
            // The reader stops just after the bracket that opened one level too many.
            return readError(fmt::format("Nesting deeper than {} levels.", kMaxJsonDepth),
                             parsed.Offset() - 1);
        }
        return readError(rapidjson::GetParseError_En(parsed.Code()), parsed.Offset());
    }
    // The reader takes a NUL byte for the end of the text; anything after it is an error too.
    std::size_t end = stream.Tell();
    while (end < text.size() && isJsonWhitespace(text[end])) ++end;
    if (end != text.size()) {
        return readError(rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular),
                         end);
    }
    return builder.take();
}

Result<std::string> writeJson(const Value& value) {
    return write<CompactWriter>(value);
}
Result<std::string> writeJson(const List& list) {
    return write<CompactWriter>(list);
}
Result<std::string> writeJson(const Dictionary& dictionary) {
    return write<CompactWriter>(dictionary);
}

Result<std::string> writePrettyJson(const Value& value) {
    return write<PrettyWriter>(value);
}
Result<std::string> writePrettyJson(const List& list) {
    return write<PrettyWriter>(list);
}
Result<std::string> writePrettyJson(const Dictionary& dictionary) {
    return write<PrettyWriter>(dictionary);
}

}  // namespace marlet
