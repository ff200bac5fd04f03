#pragma once

// The one place where WebKitGTK's API versions differ for this code (built against the 4.1
// API, webkit2gtk-4.1). Everything else calls these wrappers.

#include <webkit2/webkit2.h>

namespace marlet::webkit_compat {

// Evaluates a script in the page's main world; the callback finishes with evaluateFinish.
inline void evaluate(WebKitWebView* webView, const char* script, gssize length,
                     GAsyncReadyCallback callback, gpointer data) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    webkit_web_view_evaluate_javascript(webView, script, length, nullptr, nullptr, nullptr,
                                        callback, data);
#else
    (void)length;
    webkit_web_view_run_javascript(webView, script, nullptr, callback, data);
#endif
}

// The script's value (owned by the caller), or none with the error set.
inline JSCValue* evaluateFinish(WebKitWebView* webView, GAsyncResult* result, GError** error) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    return webkit_web_view_evaluate_javascript_finish(webView, result, error);
#else
    WebKitJavascriptResult* js = webkit_web_view_run_javascript_finish(webView, result, error);
    if (js == nullptr) {
        return nullptr;
    }
    JSCValue* value = JSC_VALUE(g_object_ref(webkit_javascript_result_get_js_value(js)));
    webkit_javascript_result_unref(js);
    return value;
#endif
}

// The posted value that "script-message-received" hands over (not owned): the 4.1 API wraps
// it in a WebKitJavascriptResult at every version.
inline JSCValue* scriptMessageValue(WebKitJavascriptResult* message) {
    return webkit_javascript_result_get_js_value(message);
}

}  // namespace marlet::webkit_compat
