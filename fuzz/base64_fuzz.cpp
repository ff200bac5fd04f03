// Feeds arbitrary text to the base64 decoder (the page's ArrayBuffer arguments and data in
// property lists). What decodes encodes to text that decodes to the same bytes (padding bits
// need not be zero), and every byte string encodes to text that decodes back to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = marlet::base64Decode(text)) {
        if (marlet::base64Decode(marlet::base64Encode(*decoded)) != decoded) __builtin_trap();
    }
    const auto encoded = marlet::base64Encode(std::span(data, size));
    const auto back = marlet::base64Decode(encoded);
    if (!back || !std::equal(back->begin(), back->end(), data, data + size)) __builtin_trap();
    return 0;
}
