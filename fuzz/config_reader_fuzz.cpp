// Feeds arbitrary bytes to the configuration reader as config.xml, then reads every preference
// it produced through the text rules the rest of the system applies to them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/preferences.h"
#include "foundation/text_rules.h"
#include "foundation/xml_reader.h"
#include "shell/config_parser.h"
#include "shell/configuration_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    marlet::MLTConfigParser parser;
    try {
        marlet::readXml(text, parser);
    } catch (const marlet::ConfigurationError&) {
        // A malformed file is a fatal configuration error: the expected outcome here.
    }
    const auto& settings = parser.settings();
    for (const auto& [key, value] : settings) {
        if (marlet::marletSettingForKey(settings, key) != value)
            __builtin_trap();
        (void)marlet::marletBoolSettingForKey(settings, key, false);
        (void)marlet::marletFloatSettingForKey(settings, key, 0.0);
        (void)marlet::scanHexInt(value);
        (void)marlet::compareVersions(value, key);
        if (marlet::utf16Length(value) > value.size())
            __builtin_trap();
    }
    return 0;
}
