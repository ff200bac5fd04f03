#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// What a file answer sends for a request's Range header: the whole file, one byte range of
// it (206), or nothing (416). Headers this server does not honour (malformed, reversed,
// other units, several ranges) are ignored, so the whole file is sent, as HTTP allows.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable };

    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;

    static ByteRange select(std::optional<std::string_view> rangeHeader, std::uint64_t size);

    // The Content-Range value of a Partial ("bytes 0-99/1000") or Unsatisfiable ("bytes */1000")
    // answer.
    std::string contentRange(std::uint64_t size) const;

    bool operator==(const ByteRange&) const = default;
};

}  // namespace marlet
