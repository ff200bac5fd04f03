// Feeds arbitrary bytes to the property list reader (XML and binary: Info.plist, the user
// defaults, strings tables). Whatever reads and can be written in binary must read back as the
// same value.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/property_list.h"

namespace {

// A NaN read from the input is not equal to itself.
bool holdsNaN(const marlet::Value& value) {
    if (value.isDouble()) return std::isnan(value.asDouble());
    if (const auto* list = value.list()) {
        return std::any_of(list->begin(), list->end(), holdsNaN);
    }
    if (const auto* dictionary = value.dictionary()) {
        for (const auto& [key, item] : *dictionary) {
            if (holdsNaN(item)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value =
        marlet::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    const auto written = marlet::writeBinaryPropertyList(*value);
    if (!written) return 0;
    const auto reread = marlet::readPropertyList(*written);
    if (!reread || (!holdsNaN(*value) && *reread != *value)) __builtin_trap();
    return 0;
}
