/*
 * Lower-cases the key on both storing and reading, so callers may spell it in any case. The typed
 * readers go through marletSettingForKey() and parse the stored text on each call.
 */
#include "foundation/preferences.h"

#include <utility>

#include "foundation/text_rules.h"

namespace marlet {

std::optional<std::string> marletSettingForKey(const Preferences& settings, std::string_view key) {
    const auto found = settings.find(lowercaseString(key));
    if (found == settings.end())
        return std::nullopt;
    return found->second;
}

bool marletBoolSettingForKey(const Preferences& settings, std::string_view key, bool defaultValue) {
    const auto value = marletSettingForKey(settings, key);
    // The default stands in only for an absent key; a stored text is left to boolValue(), whatever
    // it holds.
    return value ? boolValue(*value) : defaultValue;
}

double marletFloatSettingForKey(const Preferences& settings, std::string_view key,
                                double defaultValue) {
    const auto value = marletSettingForKey(settings, key);
    return value ? floatValue(*value) : defaultValue;
}

void setMarletSetting(Preferences& settings, std::string value, std::string_view forKey) {
    settings.insert_or_assign(lowercaseString(forKey), std::move(value));
}

}  // namespace marlet
