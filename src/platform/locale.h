#pragma once

#include <string>
#include <vector>

namespace marlet {

// Posted by the platform, on the main thread, when the user changes the current locale.
inline constexpr char NSCurrentLocaleDidChangeNotification[] =
    "NSCurrentLocaleDidChangeNotification";

// The user's current locale.
class Locale {
  public:
    virtual ~Locale() = default;

    // e.g. "en_US", "fr_CA".
    virtual std::string localeIdentifier() const = 0;
    // The user's languages, most wanted first, written as locale identifiers are ("fr_CA",
    // "de"); by default the current locale's alone.
    virtual std::vector<std::string> preferredLanguages() const { return {localeIdentifier()}; }
};

}  // namespace marlet
