/*
 * Keeps a local copy of the clipboard's text. watch() connects to the clipboard once, from the
 * idle source or from the first read or write, and refresh() asks for the text then and on each
 * owner change. The reply arrives later and fills the shared state that string() reads.
 */
#include "platform/gtk/desktop_pasteboard.h"

#include <gtk/gtk.h>

#include <utility>

namespace marlet {

DesktopPasteboard::DesktopPasteboard() {
    idleSource_ = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<DesktopPasteboard*>(data);
            // Cleared before watch(), which would otherwise remove the very source being
            // dispatched.
            self->idleSource_ = 0;
            self->watch();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

DesktopPasteboard::~DesktopPasteboard() {
    if (idleSource_ != 0) {
        g_source_remove(idleSource_);
    }
    if (clipboard_ != nullptr) {
        g_signal_handler_disconnect(clipboard_, ownerChangeHandler_);
    }
}

void DesktopPasteboard::watch() const {
    if (idleSource_ != 0) {
        g_source_remove(std::exchange(idleSource_, 0U));
    }
    if (clipboard_ != nullptr) {
        return;
    }
    clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    ownerChangeHandler_ = g_signal_connect_swapped(
        clipboard_, "owner-change",
        G_CALLBACK(+[](const DesktopPasteboard* self) { self->refresh(); }),
        const_cast<DesktopPasteboard*>(this));
    // The signal tells of later changes only, so the present text is asked for here.
    refresh();
}

std::optional<std::string> DesktopPasteboard::string() const {
    // At first use the text is not known yet: the answer is none until the clipboard replies.
    watch();
    return state_->text;
}

void DesktopPasteboard::setValue(std::string value, std::string /*forPasteboardType*/) {
    watch();
    gtk_clipboard_set_text(clipboard_, value.data(), static_cast<gint>(value.size()));
    // Stored at once, so a read right after a write sees the new text without waiting for a reply.
    state_->text = std::move(value);
}

void DesktopPasteboard::refresh() const {
    // The request owns this weak pointer; the reply frees it and drops the text if the state is
    // gone.
    auto* pending = new std::weak_ptr<State>(state_);
    gtk_clipboard_request_text(
        clipboard_,
        [](GtkClipboard* /*clipboard*/, const gchar* text, gpointer data) {
            std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
            if (auto state = weak->lock()) {
                state->text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
            }
        },
        pending);
}

}  // namespace marlet
