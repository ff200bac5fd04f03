#include "foundation/json.h"

#include <fmt/format.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/utf8.h"

namespace marlet {

namespace {

// Decimal exponent of the first significant digit of a JSON number that has one
// ("0.05e3" -> 1, "120" -> 2). Exponents saturate far beyond any double's range.
long long leadingDigitExponent(std::string_view text) {
    constexpr long long kSaturation = 1'000'000'000;
    auto isDigit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::size_t i = text[0] == '-' ? 1 : 0;
    std::optional<long long> lead;
    const std::size_t integerStart = i;
    while (isDigit(i)) ++i;
    for (std::size_t j = integerStart; j < i && !lead; ++j) {
        if (text[j] != '0')
            lead = static_cast<long long>(i - j) - 1;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        for (; isDigit(i); ++i) {
            if (!lead && text[i] != '0')
                lead = -static_cast<long long>(i - fractionStart) - 1;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; isDigit(i); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), kSaturation);
        if (negative)
            exponent = -exponent;
    }
    return lead.value_or(0) + exponent;
}

// The value of a JSON number: integers exactly (int64, else uint64), everything else as the
// correctly rounded double; nullopt when it is beyond the largest double. RapidJSON's own
// conversion is not used: the packaged release turns some tiny numbers into NaN or into huge
// ones, and from_chars does not depend on the locale.
std::optional<Value> numberFromText(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    const bool integral = std::none_of(text.begin(), text.end(),
                                       [](char c) { return c == '.' || c == 'e' || c == 'E'; });
    if (integral) {
        std::int64_t n = 0;
        if (std::from_chars(first, last, n).ec == std::errc())
            return Value(n);
        std::uint64_t u = 0;
        if (text[0] != '-' && std::from_chars(first, last, u).ec == std::errc())
            return Value(u);
    }
    double d = 0;
    if (std::from_chars(first, last, d).ec == std::errc())
        return Value(d);
    // Out of range: below the smallest double it rounds to zero, above the largest it fails.
    if (leadingDigitExponent(text) < 0)
        return Value(text[0] == '-' ? -0.0 : 0.0);
    return std::nullopt;
}

// SAX handler that builds a Value the way RapidJSON's own Document does: finished values (and
// keys) wait on a stack, and a closing bracket moves its elements into a container of the exact
// size.
// Refusing to open a container beyond kMaxJsonDepth also bounds the reader's own recursion.
class ValueBuilder {
  public:
    // The stacks come empty and are left empty; their capacity is kept for the next text.
    ValueBuilder(const char* text, std::vector<Value>& stack, std::vector<std::string>& keys)
        : text_(text), stack_(stack), keys_(keys) {}

    bool Null() { return push(null); }
    bool Bool(bool b) { return push(b); }
    // Numbers arrive as text (kParseNumbersAsStringsFlag); the typed callbacks stay unused.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        auto number = numberFromText(std::string_view(s, length));
        if (!number) {
            failure_ = Failure{"Number too big to be stored in double.",
                               static_cast<std::size_t>(s - text_)};
            return false;
        }
        stack_.push_back(std::move(*number));
        return true;
    }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        if (!checkSurrogates(s, length))
            return false;
        return push(std::string(s, length));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        if (!checkSurrogates(s, length))
            return false;
        keys_.emplace_back(s, length);
        return true;
    }
    bool StartObject() { return open(); }
    bool EndObject(rapidjson::SizeType members) {
        const auto firstKey = keys_.end() - static_cast<std::ptrdiff_t>(members);
        const auto first = stack_.end() - static_cast<std::ptrdiff_t>(members);
        Dictionary dictionary;
        dictionary.reserve(members);
        auto value = first;
        for (auto key = firstKey; key != keys_.end(); ++key, ++value) {
            dictionary.set(std::move(*key), std::move(*value));
        }
        keys_.erase(firstKey, keys_.end());
        return close(first, std::move(dictionary));
    }
    bool StartArray() { return open(); }
    bool EndArray(rapidjson::SizeType count) {
        const auto first = stack_.end() - static_cast<std::ptrdiff_t>(count);
        List list(std::make_move_iterator(first), std::make_move_iterator(stack_.end()));
        return close(first, std::move(list));
    }

    struct Failure {
        std::string message;
        std::optional<std::size_t> offset;  // none: where the reader stopped
    };
    // Why the builder stopped the reader, if it did.
    const std::optional<Failure>& failure() const { return failure_; }
    Value take() {
        Value root = std::move(stack_.back());
        stack_.clear();
        return root;
    }

  private:
    // Values are made in place on the stack.
    template <typename T>
    bool push(T&& value) {
        stack_.emplace_back(std::forward<T>(value));
        return true;
    }

    bool open() {
        if (depth_ >= kMaxJsonDepth) {
            failure_ =
                Failure{fmt::format("Nesting deeper than {} levels.", kMaxJsonDepth), std::nullopt};
            return false;
        }
        ++depth_;
        return true;
    }

    // The reader refuses a lone high surrogate escape but decodes a lone low one (the escape of
    // U+DC00, say) into bytes that are not UTF-8. Refuse both alike. The text itself was validated,
    // so such bytes can only come from an escape.
    bool checkSurrogates(const char* s, rapidjson::SizeType length) {
        // A plain loop: most strings are short, and a memchr call per string costs more.
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            if (s[i] == '\xED' && static_cast<unsigned char>(s[i + 1]) >= 0xA0) {
                failure_ = Failure{rapidjson::GetParseError_En(
                                       rapidjson::kParseErrorStringUnicodeSurrogateInvalid),
                                   static_cast<std::size_t>(s - text_)};
                return false;
            }
        }
        return true;
    }

    template <typename Container>
    bool close(std::vector<Value>::iterator first, Container&& container) {
        stack_.erase(first, stack_.end());
        --depth_;
        return push(std::forward<Container>(container));
    }

    const char* text_;
    std::vector<Value>& stack_;
    std::vector<std::string>& keys_;  // of the open dictionaries, in order
    std::size_t depth_ = 0;
    std::optional<Failure> failure_;
};

bool isJsonWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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
// The compact writer with strings escaped in one pass into room taken at once: the packaged
// writer moves them a character at a time through a stream, and every string of every plugin
// result passes here. The escapes are the packaged writer's.
class CompactWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
  public:
    using Writer::Writer;

    bool String(const char* text, rapidjson::SizeType length, bool /*copy*/ = false) {
        Prefix(rapidjson::kStringType);
        writeQuoted(text, length);
        return EndValue(true);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/ = false) {
        return String(text, length);
    }

  private:
    // By byte: 0 for a byte written as it is, else the letter after the backslash.
    static constexpr std::array<char, 256> kEscapes = [] {
        std::array<char, 256> escapes{};
        for (std::size_t c = 0; c < 0x20; ++c) escapes[c] = 'u';
        escapes['\b'] = 'b';
        escapes['\t'] = 't';
        escapes['\n'] = 'n';
        escapes['\f'] = 'f';
        escapes['\r'] = 'r';
        escapes['"'] = '"';
        escapes['\\'] = '\\';
        return escapes;
    }();

    void writeQuoted(const char* text, std::size_t length) {
        constexpr char kHexDigits[] = "0123456789ABCDEF";
        // Room for the worst case, "\u00XX" for every byte; what is left unused is given back.
        const std::size_t room = 2 + length * 6;
        char* const start = os_->Push(room);
        char* at = start;
        *at++ = '"';
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const char escape = kEscapes[byte];
            if (escape == 0) {
                *at++ = static_cast<char>(byte);
                continue;
            }
            *at++ = '\\';
            *at++ = escape;
            if (escape == 'u') {
                *at++ = '0';
                *at++ = '0';
                *at++ = kHexDigits[byte >> 4];
                *at++ = kHexDigits[byte & 15];
            }
        }
        *at++ = '"';
        os_->Pop(room - static_cast<std::size_t>(at - start));
    }
};
using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Writes the value and hands its text to take(std::string_view); the reason when the value has
// no JSON form.
template <typename Writer, typename T, typename Take>
std::optional<std::string> writeTo(const T& value, std::size_t depth, Take&& take) {
    // Kept per thread: every plugin result is written here, and a fresh buffer costs an
    // allocation each time. One grown past what results need is let go after use.
    constexpr std::size_t kKeptBytes = 64 << 10;
    thread_local rapidjson::StringBuffer buffer;
    buffer.Clear();
    Writer writer(buffer);
    Emitter<Writer> emitter(writer);
    std::optional<std::string> failure = emitter.emit(value, depth);
    if (!failure) {
        take(std::string_view(buffer.GetString(), buffer.GetSize()));
    }
    if (buffer.GetSize() > kKeptBytes) {
        buffer.Clear();
        buffer.ShrinkToFit();
    }
    return failure;
}

template <typename Writer, typename T>
Result<std::string> write(const T& value, std::size_t depth = 0) {
    std::string text;
    std::optional<std::string> failure =
        writeTo<Writer>(value, depth, [&text](std::string_view written) { text = written; });
    return failure ? Result<std::string>(Error{std::move(*failure)})
                   : Result<std::string>(std::move(text));
}

// Memory the reader reuses from one text to the next on the same thread.
struct Scratch {
    std::string buffer;
    std::vector<Value> stack;
    std::vector<std::string> keys;

    // Empties the scratch after each use, whatever the outcome, and lets go of memory beyond
    // what a typical batch needs.
    class Lease {
      public:
        explicit Lease(Scratch& scratch) : scratch_(scratch) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            constexpr std::size_t kKeptBytes = 4 << 20;
            scratch_.stack.clear();
            scratch_.keys.clear();
            const std::size_t held = scratch_.buffer.capacity() +
                                     scratch_.stack.capacity() * sizeof(Value) +
                                     scratch_.keys.capacity() * sizeof(std::string);
            if (held > kKeptBytes)
                scratch_ = Scratch();
        }

      private:
        Scratch& scratch_;
    };
};

}  // namespace

Result<Value> readJson(std::string_view text) {
    // Validating the whole text up front is much faster than RapidJSON's check per character.
    if (auto bad = invalidUtf8At(text))
        return readError("Invalid UTF-8 encoding.", *bad);

    // Parsing in place in a copy saves copying every string through the reader's own stack.
    // The copy and the builder's stacks are kept per thread: fresh megabyte buffers cost more
    // in page faults than the parse itself.
    thread_local Scratch scratch;
    Scratch::Lease lease(scratch);
    std::string& buffer = scratch.buffer;
    buffer.assign(text);
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    ValueBuilder builder(buffer.data(), scratch.stack, scratch.keys);
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, builder);
    if (parsed.IsError()) {
        if (const auto& failure = builder.failure()) {
            // Without an offset of its own, the failure is at the bracket the reader just took.
            return readError(failure->message, failure->offset.value_or(parsed.Offset() - 1));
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
Result<std::string> writeJsonElement(const Value& value) {
    return write<CompactWriter>(value, 1);
}
std::optional<Error> appendJsonElement(const Value& value, std::string& text) {
    std::optional<std::string> failure = writeTo<CompactWriter>(
        value, 1, [&text](std::string_view written) { text.append(written); });
    return failure ? std::optional<Error>(Error{std::move(*failure)}) : std::nullopt;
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
