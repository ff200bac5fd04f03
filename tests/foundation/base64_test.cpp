/*
 * Checks the encoder and decoder against fixed pairs, against each other, and on text the decoder
 * must refuse by returning an empty optional.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marlet {
namespace {

TEST(Base64Test, KnownVectorsBothWays) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // The last case reaches both symbols of the alphabet: FB FF BF splits into the six-bit values
    // 62, 63, 62, 63, hence "+/+/".
    const Case cases[] = {
        {{}, ""},
        {{0, 1, 2}, "AAEC"},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    // The lengths 0, 37, 74 up to 222 leave remainders 0, 1 and 2 when divided by three, so each
    // form of padding occurs.
    for (std::size_t length = 0; length < all.size(); length += 37) {
        std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<long>(length));
        const std::string text = base64Encode(part);
        // The encoder must not wrap long output into lines.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(base64Decode(text), part);
    }
}

TEST(Base64Test, RejectsInvalidText) {
    const std::string bad[] = {
        "A",
        "AAE",
        "AAECA",  // length not a multiple of four
        "AA=C",
        "=AAA",
        "A===",
        "====",  // padding in the wrong place
        "AAE\n",
        "AA C",
        "AAE-",
        "AAE_",  // outside the standard alphabet
        std::string("AA\0C", 4),
    };
    // The text holding a NUL is four characters long, so the length alone does not rule it out;
    // the character itself must.
    for (const auto& text : bad) EXPECT_FALSE(base64Decode(text).has_value()) << text;
}

}  // namespace
}  // namespace marlet
