#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

namespace marlet {

class DesktopApplication;

// A top-level GTK window the size of the device's screen (not resizable by the person: a
// device's screen is not; it turns with the interface). It shows its root view controller's view
// and tells the application when it gains or loses the focus, is minimised or restored, and is
// closed.
class DesktopWindow final : public Window {
  public:
    DesktopWindow(const Rect& frame, const std::string& title, DesktopApplication& application);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    Rect frame() const override { return frame_; }
    // The root view always takes the window's size.
    void setAutoresizesSubviews(bool /*autoresizes*/) override {}
    // A new size when the interface turns; the root view follows. A resizable window has taken
    // the size already: only the root view follows.
    void setFrame(const Rect& frame);
    // The person may resize the window down to the minimum (a player's window).
    void makeResizable(Size minimum);
    std::shared_ptr<ViewController> rootViewController() const override { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller) override;
    // Loads the root's view, puts it in the window and shows the window, with the controller's
    // appearance and layout calls around it.
    void makeKeyAndVisible() override;

    GtkWidget* widget() const { return window_; }
    // Runs the handler once, after the window has drawn for the first time.
    void whenFirstDrawn(std::function<void()> handler);
    // Lays the widget over the window's content (the status bar's strip).
    void addOverlay(GtkWidget* widget);
    // Writes a PNG of the whole window as drawn now, at the display's scale, with the page's
    // picture (if given) in its web view's place; none, or why it failed.
    std::optional<std::string> snapshot(const std::filesystem::path& file,
                                        cairo_surface_t* page) const;

  private:
    // The window's size is its frame's, whatever its content asks for.
    void holdSize();

    Rect frame_;
    DesktopApplication& application_;
    GtkWidget* window_;
    // The window's one child: the root view, with overlays above it.
    GtkWidget* overlay_;
    std::function<void()> firstDrawn_;
    unsigned long firstDrawHandler_ = 0;
    bool keyAndVisible_ = false;
    bool resizable_ = false;
    std::shared_ptr<ViewController> root_;
};

}  // namespace marlet
