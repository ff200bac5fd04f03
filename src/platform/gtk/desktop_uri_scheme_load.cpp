/*
 * Collects a response and its data under a mutex and answers a WebKit scheme request with them in
 * one go. The request's reference, taken in the constructor, passes to finish() on the main
 * thread, posted by didFinishLoading() or else by the destructor; request_ turns null on the
 * first, so the request is answered once.
 */
#include "platform/gtk/desktop_uri_scheme_load.h"

#include <webkit2/webkit2.h>

#include "foundation/main_loop.h"

namespace marlet {
namespace {

GQuark loadErrorDomain() {
    return g_quark_from_static_string("marlet-url-loading");
}

// Main thread: WebKit's objects belong to it.
void finish(WebKitURISchemeRequest* request, std::optional<HttpUrlResponse> head, Bytes data,
            const std::optional<std::string>& allowedOrigin) {
    if (!head) {
        GError* error =
            g_error_new_literal(loadErrorDomain(), 1, "The load ended without a response");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_object_unref(request);
        return;
    }
    // Moved to the heap so that WebKit can read the bytes without a copy; they are deleted with
    // the last reference to the GBytes.
    auto* body = new Bytes(std::move(data));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(head->statusCode), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : head->headerFields) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // The content type is set on the response itself as well as among the headers; header
        // names compare without regard to case.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        }
    }
    if (allowedOrigin) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowedOrigin->c_str());
    }
    // The response takes over the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_object_unref(request);
}

}  // namespace

DesktopUriSchemeLoad::DesktopUriSchemeLoad(MainLoop& mainLoop, WebKitURISchemeRequest* request,
                                           std::optional<std::string> allowedOrigin)
    : mainLoop_(mainLoop),
      request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
      allowedOrigin_(std::move(allowedOrigin)) {}

// The last owner may let go on any thread, so the failure is posted. It captures the request and
// not this, which is gone by then.
DesktopUriSchemeLoad::~DesktopUriSchemeLoad() {
    if (request_ != nullptr) {
        mainLoop_.post([request = request_] { finish(request, std::nullopt, {}, std::nullopt); });
    }
}

// WebKit keeps no disk cache for custom schemes; the response's own Cache-Control rules its
// memory cache, so the storage policy needs no mapping here.
void DesktopUriSchemeLoad::didReceiveResponse(HttpUrlResponse response,
                                              UrlCacheStoragePolicy /*cacheStoragePolicy*/) {
    std::lock_guard lock(mutex_);
    response_ = std::move(response);
}

void DesktopUriSchemeLoad::didLoadData(Bytes data) {
    std::lock_guard lock(mutex_);
    // The first piece is moved, later ones are appended: 3 bytes and then 2 give a body of 5.
    if (data_.empty()) {
        data_ = std::move(data);
    } else {
        data_.insert(data_.end(), data.begin(), data.end());
    }
}

void DesktopUriSchemeLoad::didFinishLoading() {
    std::lock_guard lock(mutex_);
    // A second finish does nothing, as the request was already handed over.
    if (request_ == nullptr) {
        return;
    }
    mainLoop_.post([request = request_, head = std::move(response_), data = std::move(data_),
                    origin = allowedOrigin_]() mutable {
        finish(request, std::move(head), std::move(data), origin);
    });
    request_ = nullptr;
}

}  // namespace marlet
