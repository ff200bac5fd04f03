#include "platform/gtk/desktop_legacy_web_view.h"

#include <webkit2/webkit2.h>

namespace marlet {

std::string DesktopLegacyWebView::builtInUserAgent() {
    // Settings alone carry the default user agent: no web view (and no web process) is needed.
    WebKitSettings* settings = webkit_settings_new();
    std::string userAgent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return userAgent;
}

}  // namespace marlet
