#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace marlet {

// The user's locale from the environment (LC_ALL, LC_MESSAGES, LANG as GLib reads them),
// written the way the device writes it: "fr_CA", without encoding or modifier.
class DesktopLocale final : public Locale {
  public:
    DesktopLocale();

    std::string localeIdentifier() const override { return identifier_; }
    std::vector<std::string> preferredLanguages() const override { return languages_; }

    // "fr_CA.UTF-8@euro" -> "fr_CA"; "C" and "POSIX" -> "en_US".
    static std::string identifierFromPosixName(std::string_view name);
    // The languages of GLib's list (LANGUAGE first, then the locale's own with its variants),
    // written as identifiers, each once, without "C" and "POSIX".
    static std::vector<std::string> languagesFromPosixNames(
        const std::vector<std::string_view>& names);

  private:
    std::string identifier_;
    std::vector<std::string> languages_;
};

}  // namespace marlet
