// The web process's side of the legacy web view's file confinement: WebKit loads this module
// into each web process of the legacy web view's context and hands it the application's folders
// (an array of paths). Every request of every page in that process (documents, frames, scripts
// and modules, XMLHttpRequest, fetch, images, style sheets, fonts, redirects) passes through
// "send-request" before it is made; file URLs outside the folders are cancelled there, so the
// page sees a failed request. Without folders (none given, none that open) every file request is
// refused: the module fails closed. Once it confines folders it was given, it tells the web
// context so (kFileConfinementReadyMessage); only then may file pages read files.
#include <webkit2/webkit-web-extension.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/gtk/file_confinement_module.h"
#include "platform/gtk/file_page_confinement.h"

namespace {

std::unique_ptr<marlet::FilePageConfinement> confinement;

gboolean refusesRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const gchar* uri = webkit_uri_request_get_uri(request);
    return confinement->allows(uri != nullptr ? uri : "") ? FALSE : TRUE;
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(refusesRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
    std::vector<std::filesystem::path> folders;
    auto* data = const_cast<GVariant*>(userData);
    if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar** paths = g_variant_get_strv(data, &count);
        for (gsize i = 0; i < count; ++i) {
            folders.emplace_back(paths[i]);
        }
        g_free(paths);
    }
    confinement = std::make_unique<marlet::FilePageConfinement>(folders);
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    if (!folders.empty()) {
        webkit_web_extension_send_message_to_context(
            extension, webkit_user_message_new(marlet::kFileConfinementReadyMessage, nullptr),
            nullptr, nullptr, nullptr);
    }
}
