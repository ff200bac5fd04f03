#include "platform/gtk/desktop_pasteboard.h"

#include <gtk/gtk.h>

namespace marlet {

DesktopPasteboard::DesktopPasteboard() : clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {
    ownerChangeHandler_ = g_signal_connect_swapped(
        clipboard_, "owner-change", G_CALLBACK(+[](DesktopPasteboard* self) { self->refresh(); }),
        this);
    refresh();
}

DesktopPasteboard::~DesktopPasteboard() {
    g_signal_handler_disconnect(clipboard_, ownerChangeHandler_);
}

void DesktopPasteboard::setValue(std::string value, std::string /*forPasteboardType*/) {
    gtk_clipboard_set_text(clipboard_, value.data(), static_cast<gint>(value.size()));
    state_->text = std::move(value);
}

void DesktopPasteboard::refresh() {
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
