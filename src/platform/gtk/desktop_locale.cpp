/*
 * Turns GLib's list of POSIX locale names into the device's identifier and preferred languages,
 * once, at construction. The first name gives the identifier; the whole list gives the languages.
 */
#include "platform/gtk/desktop_locale.h"

#include <glib.h>

#include <algorithm>

namespace marlet {

namespace {

// The encoding and modifier are cut first, so "C.UTF-8" counts as "C".
bool isPosixDefault(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    return name.empty() || name == "C" || name == "POSIX";
}

}  // namespace

DesktopLocale::DesktopLocale() : identifier_(identifierFromPosixName(g_get_language_names()[0])) {
    std::vector<std::string_view> names;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
        names.emplace_back(*name);
    }
    languages_ = languagesFromPosixNames(names);
    // With only "C" in the list every name is skipped, and the identifier "en_US" becomes the one
    // language.
    if (languages_.empty()) {
        languages_.push_back(identifier_);
    }
}

std::vector<std::string> DesktopLocale::languagesFromPosixNames(
    const std::vector<std::string_view>& names) {
    std::vector<std::string> languages;
    for (std::string_view name : names) {
        if (isPosixDefault(name)) {
            continue;
        }
        std::string language = identifierFromPosixName(name);
        // Names that differ only in encoding become equal once cut: "fr_CA.UTF-8", "fr_CA", "fr"
        // gives "fr_CA", "fr", in GLib's order.
        if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(std::move(language));
        }
    }
    return languages;
}

std::string DesktopLocale::identifierFromPosixName(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US";
    }
    return std::string(name);
}

}  // namespace marlet
