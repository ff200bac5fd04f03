/*
 * Loads a blank page in a new web view and turns the default main loop until the module's message,
 * the end of the load or of the web process, or a timer sets a flag. The signal handlers and the
 * timer share one Proof, a local of the function. Only the message counts as success: the view is
 * then handed over with its reference, and otherwise released.
 */
#include "platform/gtk/file_confinement_proof.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <string_view>

#include "platform/gtk/file_confinement_module.h"

namespace marlet {

namespace {

// A web process that neither starts nor loads a blank page by then is taken as unconfined.
constexpr std::chrono::seconds kProofTimeLimit{10};

struct Proof {
    bool confined = false;
    // The blank page loaded, failed, or its web process ended: no message can come any more.
    bool over = false;
    bool expired = false;
};

}  // namespace

WebKitWebView* proveWebProcessesConfineFiles(WebKitWebContext* context) {
    Proof proof;
    const gulong received = g_signal_connect(
        context, "user-message-received",
        G_CALLBACK(+[](WebKitWebContext*, WebKitUserMessage* message, Proof* waiting) -> gboolean {
            if (std::string_view(webkit_user_message_get_name(message)) !=
                kFileConfinementReadyMessage) {
                // Any other message stays unclaimed, for the signal's other handlers.
                return FALSE;
            }
            waiting->confined = true;
            return TRUE;
        }),
        &proof);
    auto* probe = WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    g_signal_connect(probe, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, Proof* waiting) {
                         waiting->over = waiting->over || event == WEBKIT_LOAD_FINISHED;
                     }),
                     &proof);
    g_signal_connect(probe, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                    Proof* waiting) { waiting->over = true; }),
                     &proof);
    const guint timer = g_timeout_add_seconds(
        static_cast<guint>(kProofTimeLimit.count()),
        +[](gpointer waiting) -> gboolean {
            static_cast<Proof*>(waiting)->expired = true;
            return G_SOURCE_REMOVE;
        },
        &proof);
    webkit_web_view_load_uri(probe, "about:blank");
    while (!proof.confined && !proof.over && !proof.expired) {
        // Blocks until some source is ready; the timer ensures a wake-up even if WebKit stays
        // silent.
        g_main_context_iteration(nullptr, TRUE);
    }
    // A timer that fired has already removed itself, and its id must not be removed again.
    if (!proof.expired) {
        g_source_remove(timer);
    }
    // The probe can outlive this call, and its handlers would then write to a Proof that is gone.
    g_signal_handlers_disconnect_by_data(probe, &proof);
    g_signal_handler_disconnect(context, received);
    if (!proof.confined) {
        g_object_unref(probe);
        return nullptr;
    }
    return probe;
}

}  // namespace marlet
