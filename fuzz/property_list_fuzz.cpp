// Feeds arbitrary bytes to the property list reader (XML and binary: Info.plist, the user
// defaults, strings tables). Whatever reads and can be written in binary must read back to the
// same binary form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/log.h"
#include "foundation/property_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marlet::Log::setSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value =
        marlet::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    const auto written = marlet::writeBinaryPropertyList(*value);
    if (!written) return 0;
    // Compared as bytes: a NaN read from the input is not equal to itself as a value.
    const auto reread = marlet::readPropertyList(*written);
    if (!reread) __builtin_trap();
    const auto rewritten = marlet::writeBinaryPropertyList(*reread);
    if (!rewritten || *rewritten != *written) __builtin_trap();
    return 0;
}
