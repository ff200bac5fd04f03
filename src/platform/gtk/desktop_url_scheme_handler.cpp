#include "platform/gtk/desktop_url_scheme_handler.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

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
        // The page's origin is the local server's: fetch() needs CORS to read these.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

namespace {

// Whether a request's origin is the page's: "scheme://host[:port]", or for a page loaded from
// a file (the fallback engine's) "null", or "file://" where it may read files.
bool isOriginOf(const char* uri, std::string_view origin) {
    const auto url = uri != nullptr ? Url::parse(uri) : std::nullopt;
    if (url && url->isFileUrl()) {
        return origin == "null" || origin == "file://";
    }
    if (!url || !url->host()) {
        return false;
    }
    const std::string& host = *url->host();
    std::string pageOrigin =
        url->scheme() + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    if (url->port()) {
        pageOrigin += ":" + std::to_string(*url->port());
    }
    return pageOrigin == origin;
}

// The origin of a request made by the page the web view shows (the main frame's document), which
// alone may read the answer: a frame of another origin inside it may show the files, not read
// them.
std::optional<std::string> allowedOrigin(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin =
        headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request);
    if (origin == nullptr || webView == nullptr) {
        return std::nullopt;
    }
    return isOriginOf(webkit_web_view_get_uri(webView), origin) ? std::optional<std::string>(origin)
                                                                : std::nullopt;
}

}  // namespace

void DesktopUrlSchemeHandler::handle(WebKitURISchemeRequest* request) {
    auto load = std::make_shared<DesktopUriSchemeLoad>(mainLoop_, request, allowedOrigin(request));
    if (const auto url = Url::parse(webkit_uri_scheme_request_get_uri(request))) {
        loadingSystem_.load(UrlRequest(*url), load);
    }
    // A request that no protocol took fails when its load goes here, unfinished.
}

}  // namespace marlet
