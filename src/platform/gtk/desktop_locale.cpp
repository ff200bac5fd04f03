/*
 * Turns the first of GLib's language names into an identifier once, at construction; a name left
 * empty by the cut also becomes "en_US".
 */
#include "platform/gtk/desktop_locale.h"

#include <glib.h>

namespace marlet {

DesktopLocale::DesktopLocale() : identifier_(identifierFromPosixName(g_get_language_names()[0])) {}

std::string DesktopLocale::identifierFromPosixName(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US";
    }
    return std::string(name);
}

}  // namespace marlet
