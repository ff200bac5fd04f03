/*
 * Works out a port from the settings and the user defaults without storing anything: an explicit
 * port wins outright, and a remembered one counts only if it passes the range check.
 */
#include "platform/local_server_settings.h"

#include "foundation/user_defaults.h"

namespace marlet {

std::optional<std::uint16_t> rememberedLocalServerPort(const UserDefaults& defaults) {
    const std::optional<Value> value =
        defaults.objectForKey(LocalServerSettings::kRememberedPortKey);
    const std::optional<std::int64_t> port = value ? value->int64() : std::nullopt;
    // Checked at 64 bits, before the cast below could wrap 65537 to 1. A stored 0 is refused too,
    // so the caller falls back to the configured port.
    if (!port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*port);
}

std::uint16_t expectedLocalServerPort(const LocalServerSettings& settings,
                                      const UserDefaults& defaults) {
    if (settings.portIsExplicit) {
        return settings.port;
    }
    return rememberedLocalServerPort(defaults).value_or(settings.port);
}

}  // namespace marlet
