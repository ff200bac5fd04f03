#pragma once

#include <string>
#include <string_view>

#include "platform/locale.h"

namespace marlet {

// The user's locale from the environment (LC_ALL, LC_MESSAGES, LANG as GLib reads them),
// written the way the device writes it: "fr_CA", without encoding or modifier.
class DesktopLocale final : public Locale {
  public:
    DesktopLocale();

    std::string localeIdentifier() const override { return identifier_; }

    // "fr_CA.UTF-8@euro" -> "fr_CA"; "C" and "POSIX" -> "en_US".
    static std::string identifierFromPosixName(std::string_view name);

  private:
    std::string identifier_;
};

}  // namespace marlet
