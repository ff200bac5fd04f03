/*
 * Asks WebKit for a picture of the visible page and saves it once it arrives. snapshotWebView
 * returns at once; the file name and callback travel as a heap PendingSnapshot to snapshotTaken,
 * which owns and frees it.
 */
#include "platform/gtk/web_view_snapshot.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace marlet {

namespace {

struct PendingSnapshot {
    std::string file;
    SnapshotDone done;
};

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingSnapshot> pending(static_cast<PendingSnapshot*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::optional<std::string> failure;
    if (surface == nullptr) {
        failure = error != nullptr ? error->message : "no snapshot";
        g_clear_error(&error);
    } else {
        // The surface can arrive and the write still fail, for example in a folder that does not
        // exist, so cairo's status is reported too.
        const cairo_status_t status = cairo_surface_write_to_png(surface, pending->file.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            failure = cairo_status_to_string(status);
        }
        cairo_surface_destroy(surface);
    }
    // Called last, on success and failure alike, when the file has already been written.
    pending->done(std::move(failure));
}

}  // namespace

void snapshotWebView(WebKitWebView* webView, const std::filesystem::path& file, SnapshotDone done) {
    webkit_web_view_get_snapshot(webView, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, &snapshotTaken,
                                 new PendingSnapshot{file.string(), std::move(done)});
}

}  // namespace marlet
