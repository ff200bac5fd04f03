#include "platform/gtk/desktop_scroll_view.h"

#include <gtk/gtk.h>

namespace marlet {

DesktopScrollView::DesktopScrollView(const Rect& frame, GtkWidget* webKitWidget)
    : DesktopView(frame, webKitWidget), webKitWidget_(GTK_WIDGET(g_object_ref(webKitWidget))) {
    // Runs before WebKit's own handler; true stops the event there.
    g_signal_connect(webKitWidget_, "scroll-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, DesktopScrollView* self) -> gboolean {
                         return self->scrollEnabled_ ? FALSE : TRUE;
                     }),
                     this);
}

DesktopScrollView::~DesktopScrollView() {
    // Destroying the window disconnects every handler already; this one may be gone.
    g_signal_handlers_disconnect_by_data(webKitWidget_, this);
    g_object_unref(webKitWidget_);
}

}  // namespace marlet
