#pragma once

#include <memory>
#include <string>

#include "platform/window.h"

typedef struct _GtkWidget GtkWidget;

namespace marlet {

class DesktopApplication;

// A top-level GTK window the size of the device's screen (not resizable: a device's screen is
// not). It shows its root view controller's view and tells the application when it gains or
// loses the focus, is minimised or restored, and is closed.
class DesktopWindow final : public Window {
  public:
    DesktopWindow(const Rect& frame, const std::string& title, DesktopApplication& application);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    Rect frame() const override { return frame_; }
    // The window never resizes, so there is nothing to follow.
    void setAutoresizesSubviews(bool /*autoresizes*/) override {}
    std::shared_ptr<ViewController> rootViewController() const override { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller) override;
    // Loads the root's view, puts it in the window and shows the window, with the controller's
    // appearance and layout calls around it.
    void makeKeyAndVisible() override;

    GtkWidget* widget() const { return window_; }

  private:
    Rect frame_;
    DesktopApplication& application_;
    GtkWidget* window_;
    bool keyAndVisible_ = false;
    std::shared_ptr<ViewController> root_;
};

}  // namespace marlet
