#include "platform/gtk/desktop_scroll_view.h"

#include <gtk/gtk.h>

namespace marlet {

DesktopScrollView::DesktopScrollView(const Rect& frame, GtkWidget* webKitWidget)
    : DesktopView(frame, webKitWidget), webKitWidget_(webKitWidget) {
    // Runs before WebKit's own handler; true stops the event there.
    scrollHandler_ = g_signal_connect(
        webKitWidget_, "scroll-event",
        G_CALLBACK(+[](GtkWidget*, GdkEvent*, DesktopScrollView* self) -> gboolean {
            return self->scrollEnabled_ ? FALSE : TRUE;
        }),
        this);
}

DesktopScrollView::~DesktopScrollView() {
    g_signal_handler_disconnect(webKitWidget_, scrollHandler_);
}

bool DesktopScrollView::isHidden() const {
    return !gtk_widget_get_visible(widget());
}

}  // namespace marlet
