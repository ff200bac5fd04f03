/*
 * Turns a Range header and a file size into the span of bytes to send, and formats the matching
 * Content-Range value. Parsing works on views into the caller's header text and copies nothing.
 * Syntax is judged before the size is: text that cannot be honoured falls back to the whole file,
 * and only a well-formed range that selects no byte becomes unsatisfiable.
 */
#include "server/byte_range.h"

#include <fmt/format.h>

#include <limits>

namespace marlet {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The prefix must be given in lower case, since only the letters of the text are folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Decimal digits only; a value too large for 64 bits saturates, which every caller can
// treat as "beyond any file".
std::optional<std::uint64_t> number(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the product cannot wrap. Once at kMax the value stays
        // there, whatever digits follow.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace

ByteRange ByteRange::select(std::optional<std::string_view> rangeHeader, std::uint64_t size) {
    const ByteRange whole{Kind::Whole, 0, size};
    if (!rangeHeader) {
        return whole;
    }
    std::string_view spec = trimmed(*rangeHeader);
    if (!startsWithNoCase(spec, "bytes=")) {
        return whole;
    }
    spec = trimmed(spec.substr(6));
    auto dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
        return whole;
    }
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    const ByteRange unsatisfiable{Kind::Unsatisfiable, 0, 0};

    // An empty first position asks for the end of the file: "-500" of 1000 bytes gives first 500
    // and length 500, and of 200 bytes gives first 0 and length 200.
    if (firstText.empty()) {
        auto suffix = number(lastText);
        if (!suffix) {
            return whole;
        }
        if (*suffix == 0 || size == 0) {
            return unsatisfiable;
        }
        std::uint64_t length = std::min(*suffix, size);
        return {Kind::Partial, size - length, length};
    }
    auto first = number(firstText);
    if (!first) {
        return whole;
    }
    // An open end such as "500-" keeps kMax and is cut to the last byte below.
    std::uint64_t last = kMax;
    if (!lastText.empty()) {
        auto parsed = number(lastText);
        if (!parsed || *parsed < *first) {
            return whole;
        }
        last = *parsed;
    }
    // Holds for an empty file too, so size - 1 below cannot wrap.
    if (*first >= size) {
        return unsatisfiable;
    }
    last = std::min(last, size - 1);
    return {Kind::Partial, *first, last - *first + 1};
}

std::string ByteRange::contentRange(std::uint64_t size) const {
    if (kind == Kind::Partial) {
        return fmt::format("bytes {}-{}/{}", first, first + length - 1, size);
    }
    return fmt::format("bytes */{}", size);
}

}  // namespace marlet
