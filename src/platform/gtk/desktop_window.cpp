#include "platform/gtk/desktop_window.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/gtk/desktop_application.h"
#include "platform/gtk/desktop_view.h"

namespace marlet {

DesktopWindow::DesktopWindow(const Rect& frame, const std::string& title,
                             DesktopApplication& application)
    : frame_(frame),
      application_(application),
      window_(GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_widget_set_size_request(window_, static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));

    g_signal_connect(window_, "focus-in-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, DesktopApplication* app) -> gboolean {
                         app->windowFocusChanged(true);
                         return FALSE;
                     }),
                     &application_);
    g_signal_connect(window_, "focus-out-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, DesktopApplication* app) -> gboolean {
                         app->windowFocusChanged(false);
                         return FALSE;
                     }),
                     &application_);
    g_signal_connect(window_, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event,
                                    DesktopApplication* app) -> gboolean {
                         if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
                             app->windowMinimisedChanged(
                                 (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
                         }
                         return FALSE;
                     }),
                     &application_);
    // Closing ends the application; the window itself goes when its owner lets it go.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, DesktopApplication* app) -> gboolean {
                         app->windowClosed();
                         return TRUE;
                     }),
                     &application_);
}

DesktopWindow::~DesktopWindow() {
    g_signal_handlers_disconnect_by_data(window_, &application_);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void DesktopWindow::setRootViewController(std::shared_ptr<ViewController> controller) {
    root_ = std::move(controller);
}

void DesktopWindow::makeKeyAndVisible() {
    if (keyAndVisible_) {
        return;
    }
    keyAndVisible_ = true;
    if (auto root = root_) {
        auto view = std::dynamic_pointer_cast<DesktopView>(root->view());
        root->viewWillAppear(false);
        if (view) {
            view->setFrame(frame_.bounds());
            gtk_container_add(GTK_CONTAINER(window_), view->widget());
        }
        root->viewWillLayoutSubviews();
        root->viewDidLayoutSubviews();
        gtk_widget_show_all(window_);
        gtk_window_present(GTK_WINDOW(window_));
        root->viewDidAppear(false);
        return;
    }
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace marlet
