#pragma once

#include <filesystem>

#include "platform/gtk/player_window_settings.h"

typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventWindowState GdkEventWindowState;
typedef struct _GtkWidget GtkWidget;

namespace marlet {

class DesktopRotation;
class DesktopWindow;

// Makes the application's window a player's: resizable, with the game's icon, full screen on
// F11 (and at start when the settings say so), the page following the window's size. The
// windowed size and the full-screen state are remembered when they change and when it goes.
class DesktopPlayerWindow {
  public:
    DesktopPlayerWindow(DesktopWindow& window, DesktopRotation& rotation,
                        PlayerWindowSettings settings, const std::filesystem::path& icon);
    ~DesktopPlayerWindow();
    DesktopPlayerWindow(const DesktopPlayerWindow&) = delete;
    DesktopPlayerWindow& operator=(const DesktopPlayerWindow&) = delete;

    void setFullscreen(bool fullscreen);

  private:
    static int onConfigure(GtkWidget* widget, GdkEventConfigure* event, DesktopPlayerWindow* self);
    static int onKey(GtkWidget* widget, GdkEventKey* event, DesktopPlayerWindow* self);
    static int onState(GtkWidget* widget, GdkEventWindowState* event, DesktopPlayerWindow* self);

    DesktopWindow& window_;
    DesktopRotation& rotation_;
    PlayerWindowSettings settings_;
    // No window manager (a bare X server) does nothing with a full-screen request: the window
    // then covers the monitor itself.
    bool managed_;
};

}  // namespace marlet
