#pragma once

#include <string>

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
};

}  // namespace marlet
