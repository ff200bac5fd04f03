/*
 * Finds the first malformed UTF-8 sequence by walking the text one code point at a time, with a
 * fast path for ASCII.
 */
#include "foundation/utf8.h"

#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>

#include <cstdint>
#include <cstring>

namespace marlet {

// Runs of ASCII are skipped eight bytes at a time; RapidJSON's validator judges the rest.
std::optional<std::size_t> invalidUtf8At(std::string_view s) {
    // The top bit of each of the eight bytes, so byte order does not matter.
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    struct Discard {
        void Put(char) {}
    } discard;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        rapidjson::MemoryStream stream(s.data() + i, s.size() - i);
        // Checks one code point. A sequence cut off by the end fails, and the offset of its lead
        // byte is returned: 3 for "abc" followed by a lone 0xC3.
        if (!rapidjson::UTF8<>::Validate(stream, discard))
            return i;
        i += stream.Tell();
    }
    return std::nullopt;
}

bool isValidUtf8(std::string_view s) {
    return !invalidUtf8At(s);
}

}  // namespace marlet
