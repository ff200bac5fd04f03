#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/view_factory.h"

namespace marlet {

class DesktopApplication;
class DesktopStatusBar;
class DesktopWindow;

// Makes desktop windows and views on a screen the size of the device profile, and keeps the
// windows it made. Windows show the status bar over their content.
class DesktopViewFactory final : public ViewFactory {
  public:
    DesktopViewFactory(Rect screenBounds, std::string windowTitle, DesktopApplication& application,
                       DesktopStatusBar& statusBar)
        : screenBounds_(screenBounds),
          windowTitle_(std::move(windowTitle)),
          application_(application),
          statusBar_(statusBar) {}

    Rect mainScreenBounds() const override { return screenBounds_; }
    std::shared_ptr<Window> makeWindow(const Rect& frame) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;

    // The first window made, or none.
    std::shared_ptr<DesktopWindow> keyWindow() const;

  private:
    Rect screenBounds_;
    std::string windowTitle_;
    DesktopApplication& application_;
    DesktopStatusBar& statusBar_;
    std::vector<std::shared_ptr<DesktopWindow>> windows_;
};

}  // namespace marlet
