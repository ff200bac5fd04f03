/*
 * Turns window events into two things: the settings to remember and the size the page is laid out
 * for. Resizes go through onConfigure to the rotation, F11 goes through setFullscreen, and the
 * window manager's own changes come in through onState. All of them share settings_, whose size is
 * the windowed one even while the window is full screen. A plain resize is only noted there; it is
 * saved with the next full-screen change or by the destructor.
 */
#include "platform/gtk/desktop_player_window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

#include "platform/gtk/desktop_rotation.h"
#include "platform/gtk/desktop_window.h"

namespace marlet {
namespace {

// Asks whether the window manager announces support for full screen. On X11, one that lacks it
// counts as no manager at all. Other display systems have no such hint to ask for, and full-screen
// requests are left to them.
bool hasWindowManager(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (!GDK_IS_X11_SCREEN(screen)) {
        return true;
    }
    return gdk_x11_screen_supports_net_wm_hint(
        screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
}

GdkRectangle monitorArea(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    // A window not yet realized has no GdkWindow and so no monitor, hence the primary one. A
    // display may name no primary monitor either; then the first is taken, and with none at all
    // the area is empty.
    GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                            : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    GdkRectangle area{0, 0, 0, 0};
    if (monitor != nullptr) {
        gdk_monitor_get_geometry(monitor, &area);
    }
    return area;
}

// Rounds to the nearest whole number, where a cast alone would cut off: 1023.6 becomes 1024, not
// 1023.
int points(double length) {
    return static_cast<int>(std::lround(length));
}

}  // namespace

DesktopPlayerWindow::DesktopPlayerWindow(DesktopWindow& window, DesktopRotation& rotation,
                                         PlayerWindowSettings settings,
                                         const std::filesystem::path& icon)
    : window_(window),
      rotation_(rotation),
      settings_(std::move(settings)),
      managed_(hasWindowManager(window.widget())) {
    GtkWidget* widget = window_.widget();
    window_.makeResizable(kSmallestPlayerWindow);
    if (!icon.empty()) {
        constexpr int kIconSize = 256;
        // The picture is fitted into a square with its proportions kept: 750 by 1334 becomes 144
        // by 256. One that cannot be read gives null, and the window keeps its default icon.
        if (GdkPixbuf* picture =
                gdk_pixbuf_new_from_file_at_scale(icon.c_str(), kIconSize, kIconSize, TRUE,
                                                  nullptr)) {
            gtk_window_set_icon(GTK_WINDOW(widget), picture);
            // The window holds its own reference by now; this drops the one from loading.
            g_object_unref(picture);
        }
    }
    g_signal_connect(widget, "configure-event", G_CALLBACK(&DesktopPlayerWindow::onConfigure),
                     this);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(&DesktopPlayerWindow::onKey), this);
    g_signal_connect(widget, "window-state-event", G_CALLBACK(&DesktopPlayerWindow::onState),
                     this);
    if (settings_.fullscreen) {
        // setFullscreen() does nothing when the state is already the one asked for, so the flag is
        // cleared to make the first request count.
        settings_.fullscreen = false;
        setFullscreen(true);
    }
}

DesktopPlayerWindow::~DesktopPlayerWindow() {
    // The callbacks carry a bare this, and the widget belongs to the window, which may live on.
    g_signal_handlers_disconnect_by_data(window_.widget(), this);
    rememberPlayerWindow(settings_);
}

void DesktopPlayerWindow::setFullscreen(bool fullscreen) {
    if (fullscreen == settings_.fullscreen) {
        return;
    }
    // Set before the window is asked to change, so that onConfigure does not take the monitor's
    // size for the windowed one: going from 1024 by 768 to 1920 by 1080, settings_.size stays 1024
    // by 768.
    settings_.fullscreen = fullscreen;
    GtkWindow* window = GTK_WINDOW(window_.widget());
    if (managed_) {
        fullscreen ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
    } else if (fullscreen) {
        const GdkRectangle area = monitorArea(window_.widget());
        gtk_window_move(window, area.x, area.y);
        gtk_window_resize(window, area.width, area.height);
    } else {
        // The size comes back from the settings; the window stays at the monitor's corner it was
        // moved to.
        gtk_window_resize(window, points(settings_.size.width), points(settings_.size.height));
    }
    rememberPlayerWindow(settings_);
}

int DesktopPlayerWindow::onConfigure(GtkWidget* /*widget*/, GdkEventConfigure* event,
                                     DesktopPlayerWindow* self) {
    const Size size{static_cast<double>(event->width), static_cast<double>(event->height)};
    // Full screen is the monitor's size, not the one to come back to.
    if (!self->settings_.fullscreen) {
        self->settings_.size = size;
    }
    // The page follows the window in both states, full screen included.
    self->rotation_.windowResized(size);
    return FALSE;
}

int DesktopPlayerWindow::onKey(GtkWidget* /*widget*/, GdkEventKey* event,
                               DesktopPlayerWindow* self) {
    if (event->keyval != GDK_KEY_F11) {
        return FALSE;
    }
    self->setFullscreen(!self->settings_.fullscreen);
    // The key is used up here and does not reach the page.
    return TRUE;
}

int DesktopPlayerWindow::onState(GtkWidget* /*widget*/, GdkEventWindowState* event,
                                 DesktopPlayerWindow* self) {
    // The window manager's word (its own full-screen key, say) is the state.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        // After a request from setFullscreen() this confirms the value already set.
        self->settings_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        rememberPlayerWindow(self->settings_);
    }
    return FALSE;
}

}  // namespace marlet
