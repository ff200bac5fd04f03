#include "platform/gtk/desktop_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gtk/desktop_application.h"
#include "platform/gtk/desktop_view.h"

namespace marlet {
namespace {

// A web view is itself a GTK container, so it is tested first and the walk does not go down into
// it.
void collectWebKitWidgets(GtkWidget* widget, gpointer found) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        static_cast<std::vector<GtkWidget*>*>(found)->push_back(widget);
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), &collectWebKitWidgets, found);
    }
}

// Draws the picture over the widget's area instead of the widget.
gboolean drawPicture(GtkWidget* widget, cairo_t* cairo, cairo_surface_t* picture) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    if (width > 0 && height > 0) {
        // The picture is stretched to the widget's size: one 750 pixels wide over a widget 375
        // wide is scaled by 0.5.
        cairo_scale(cairo, gtk_widget_get_allocated_width(widget) / static_cast<double>(width),
                    gtk_widget_get_allocated_height(widget) / static_cast<double>(height));
        cairo_set_source_surface(cairo, picture, 0, 0);
        cairo_paint(cairo);
    }
    // TRUE ends the signal here, so the widget's own drawing does not run and cannot paint over
    // the picture.
    return TRUE;
}

}  // namespace

DesktopWindow::DesktopWindow(const Rect& frame, const std::string& title,
                             DesktopApplication& application)
    : frame_(frame),
      application_(application),
      window_(GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      overlay_(gtk_overlay_new()) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    gtk_window_set_title(window, title.c_str());
    holdSize();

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
                         app->terminate();
                         return TRUE;
                     }),
                     &application_);
}

DesktopWindow::~DesktopWindow() {
    // The handlers go first, so that destroying the window sends no more events to the application
    // or to this object. The window's own reference keeps the pointer valid through
    // gtk_widget_destroy and is dropped last.
    g_signal_handlers_disconnect_by_data(window_, &application_);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void DesktopWindow::setFrame(const Rect& frame) {
    frame_ = frame;
    // The content first: the window must not take the size of content not yet turned.
    if (root_ && root_->isViewLoaded()) {
        root_->view()->setFrame(frame.bounds());
    }
    if (!resizable_) {
        holdSize();
    }
}

void DesktopWindow::holdSize() {
    // A window that may not be resized takes its content's natural size, and a web view's
    // natural size is that of the page it last laid out: the window would keep the larger of
    // the old and the new size after a turn. So the window is resizable, held at its frame's
    // size by its own minimum and maximum.
    const int width = static_cast<int>(std::lround(frame_.width));
    const int height = static_cast<int>(std::lround(frame_.height));
    GdkGeometry geometry{};
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_geometry_hints(
        window, nullptr, &geometry,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_set_default_size(window, width, height);
    gtk_window_resize(window, width, height);
}

void DesktopWindow::makeResizable(Size minimum) {
    resizable_ = true;
    GtkWindow* window = GTK_WINDOW(window_);
    // The root view asks for its whole size; between it and the window a scrolled window that
    // asks for none lets the person make the window smaller, and the root view then follows.
    GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_EXTERNAL);
    g_object_ref(overlay_);
    gtk_container_remove(GTK_CONTAINER(window_), overlay_);
    gtk_container_add(GTK_CONTAINER(frame), overlay_);
    g_object_unref(overlay_);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(frame)); GTK_IS_VIEWPORT(viewport)) {
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    }
    gtk_container_add(GTK_CONTAINER(window_), frame);
    gtk_widget_show_all(frame);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_geometry_hints(window, nullptr, nullptr, static_cast<GdkWindowHints>(0));
    gtk_widget_set_size_request(window_, static_cast<int>(std::lround(minimum.width)),
                                static_cast<int>(std::lround(minimum.height)));
    gtk_window_set_default_size(window, static_cast<int>(std::lround(frame_.width)),
                                static_cast<int>(std::lround(frame_.height)));
    gtk_window_resize(window, static_cast<int>(std::lround(frame_.width)),
                      static_cast<int>(std::lround(frame_.height)));
}

void DesktopWindow::whenFirstDrawn(std::function<void()> handler) {
    firstDrawn_ = std::move(handler);
    // A second call before the first draw replaces the handler and keeps the one signal
    // connection.
    if (firstDrawHandler_ != 0) {
        return;
    }
    firstDrawHandler_ = g_signal_connect_after(
        window_, "draw",
        G_CALLBACK(+[](GtkWidget* widget, cairo_t*, DesktopWindow* self) -> gboolean {
            // The connection and the stored handler are both cleared before the handler runs, so
            // it may itself call whenFirstDrawn for the next draw.
            g_signal_handler_disconnect(widget, self->firstDrawHandler_);
            self->firstDrawHandler_ = 0;
            if (auto drawn = std::exchange(self->firstDrawn_, nullptr)) {
                drawn();
            }
            return FALSE;
        }),
        this);
}

void DesktopWindow::addOverlay(GtkWidget* widget) {
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), widget);
}

std::optional<std::string> DesktopWindow::snapshot(const std::filesystem::path& file,
                                                   cairo_surface_t* page) const {
    // A size change queued since the last frame (the page showing or styling the status bar, say)
    // is laid out first: GTK draws nothing of a widget whose allocation is still to come.
    gtk_container_check_resize(GTK_CONTAINER(window_));
    const int scale = gtk_widget_get_scale_factor(window_);
    const int width = gtk_widget_get_allocated_width(overlay_);
    const int height = gtk_widget_get_allocated_height(overlay_);
    if (!gtk_widget_get_realized(overlay_) || width <= 1 || height <= 1) {
        return "the window is not shown";
    }
    std::vector<GtkWidget*> webViews;
    if (page != nullptr) {
        collectWebKitWidgets(overlay_, &webViews);
    }
    std::vector<unsigned long> handlers;
    for (GtkWidget* webView : webViews) {
        handlers.push_back(g_signal_connect(webView, "draw", G_CALLBACK(&drawPicture), page));
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cairo = cairo_create(surface);
    // As the screen shows it: the window's ground, the content, the overlays.
    gtk_render_background(gtk_widget_get_style_context(window_), cairo, 0, 0, width, height);
    gtk_widget_draw(overlay_, cairo);
    cairo_destroy(cairo);
    for (std::size_t i = 0; i < webViews.size(); ++i) {
        g_signal_handler_disconnect(webViews[i], handlers[i]);
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        return std::string(cairo_status_to_string(status));
    }
    return std::nullopt;
}

void DesktopWindow::setRootViewController(std::shared_ptr<ViewController> controller) {
    root_ = std::move(controller);
}

void DesktopWindow::makeKeyAndVisible() {
    if (keyAndVisible_) {
        return;
    }
    // Set before the controller is called, so that a call from inside its methods returns at once
    // and the view is not added twice.
    keyAndVisible_ = true;
    // The local copy keeps the controller alive through the calls below, even if one of them
    // replaces root_.
    if (auto root = root_) {
        auto view = std::dynamic_pointer_cast<DesktopView>(root->view());
        root->viewWillAppear(false);
        if (view) {
            // The view gets its size before the layout calls, so the controller lays out against
            // the final frame.
            view->setFrame(frame_.bounds());
            gtk_container_add(GTK_CONTAINER(overlay_), view->widget());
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
