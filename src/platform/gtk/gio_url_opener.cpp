/*
 * Starts GIO's asynchronous launcher for a URL and logs a failure when it finishes. A heap copy of
 * the URL travels with the launch as user data, and the callback takes it back and frees it.
 */
#include "platform/gtk/gio_url_opener.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "foundation/log.h"
#include "foundation/url.h"

namespace marlet {
namespace {

void launched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        Log::tell("Could not open {} in another application: {}", *uri, error->message);
        g_error_free(error);
    }
}

}  // namespace

void GioUrlOpener::openURL(const Url& url) {
    auto uri = std::make_unique<std::string>(url.absoluteString());
    // Read before release() empties the pointer, since the order in which arguments are evaluated
    // is not fixed.
    const char* text = uri->c_str();
    g_app_info_launch_default_for_uri_async(text, nullptr, nullptr, &launched, uri.release());
}

}  // namespace marlet
