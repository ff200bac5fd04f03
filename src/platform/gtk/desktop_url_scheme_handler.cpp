#include "platform/gtk/desktop_url_scheme_handler.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/desktop_uri_scheme_load.h"
#include "platform/url_loading_system.h"

namespace marlet {

DesktopUrlSchemeHandler::DesktopUrlSchemeHandler(MainLoop& mainLoop,
                                                 UrlLoadingSystem& loadingSystem,
                                                 std::vector<std::string> schemes)
    : mainLoop_(mainLoop), loadingSystem_(loadingSystem), schemes_(std::move(schemes)) {}

void DesktopUrlSchemeHandler::installOn(WebKitWebContext* context) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const auto& scheme : schemes_) {
        webkit_web_context_register_uri_scheme(
            context, scheme.c_str(),
            [](WebKitURISchemeRequest* request, gpointer data) {
                static_cast<DesktopUrlSchemeHandler*>(data)->handle(request);
            },
            this, nullptr);
        // The page's own origin is the local server's: fetch() needs CORS to reach these.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

void DesktopUrlSchemeHandler::handle(WebKitURISchemeRequest* request) {
    auto load = std::make_shared<DesktopUriSchemeLoad>(mainLoop_, request);
    if (const auto url = Url::parse(webkit_uri_scheme_request_get_uri(request))) {
        loadingSystem_.load(UrlRequest(*url), load);
    }
    // A request that no protocol took fails when its load goes here, unfinished.
}

}  // namespace marlet
