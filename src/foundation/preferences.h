#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// The preferences dictionary: keys in lower case, values as written in the configuration file.
using Preferences = std::map<std::string, std::string, std::less<>>;

// The value stored under lower-case(key), or none.
std::optional<std::string> marletSettingForKey(const Preferences& settings, std::string_view key);

// The stored value read as a boolean (boolValue), or the default when there is none.
bool marletBoolSettingForKey(const Preferences& settings, std::string_view key, bool defaultValue);

// The stored value read as a single-precision number (floatValue), or the default when there
// is none. A stored value without a numeric prefix reads as 0, not as the default.
double marletFloatSettingForKey(const Preferences& settings, std::string_view key,
                                double defaultValue);

// Stores the value under lower-case(key).
void setMarletSetting(Preferences& settings, std::string value, std::string_view forKey);

}  // namespace marlet
