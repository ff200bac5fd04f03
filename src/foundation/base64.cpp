/*
 * Converts bytes to base64 text and back, passing three bytes or four characters at a time through
 * a 24-bit number. The decoding table is derived from the encoding alphabet at compile time, so
 * both directions share one definition.
 */
#include "foundation/base64.h"

#include <array>

namespace marlet {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Bytes outside the alphabet, '=' included, keep kInvalid, which cannot clash with a digit because
// digits end at 63.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    // Written in place: large buffers (whole files for the page) are encoded at memory speed.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                                std::uint32_t{bytes[i + 2]};
        o[0] = kAlphabet[n >> 18 & 63];
        o[1] = kAlphabet[n >> 12 & 63];
        o[2] = kAlphabet[n >> 6 & 63];
        o[3] = kAlphabet[n & 63];
    }
    // One or two bytes may remain. The single byte 0x4D gives digits 19 and 16, "TQ", and the '='
    // fill already in place completes "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            n |= std::uint32_t{bytes[i + 1]} << 8;
        o[0] = kAlphabet[n >> 18 & 63];
        o[1] = kAlphabet[n >> 12 & 63];
        if (rest == 2)
            o[2] = kAlphabet[n >> 6 & 63];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // Reading the second-last character is in range: a non-empty text that passed the length check
    // has at least four.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be short; an '=' anywhere else goes through the table and is
        // refused, as in "T===".
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            std::uint8_t d = 0;
            if (j < digits) {
                d = kDecode[static_cast<unsigned char>(text[i + j])];
                if (d == kInvalid)
                    return std::nullopt;
            }
            // Padding shifts in zero bits, so the decoded bytes sit at the same positions in every
            // group.
            n = n << 6 | d;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (digits > 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8 & 0xFF));
        if (digits > 3)
            out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

}  // namespace marlet
