#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/view_factory.h"

namespace marlet {

class Bundle;
class DesktopApplication;
class DesktopStatusBar;
class DesktopWindow;

// Makes desktop windows and views on a screen the size and scale of the device profile, and
// keeps the windows it made. Windows show the status bar over their content; images come from
// the application's bundle.
class DesktopViewFactory final : public ViewFactory {
  public:
    struct Screen {
        Rect bounds;
        int scale;
    };

    DesktopViewFactory(Screen screen, std::string windowTitle, DesktopApplication& application,
                       DesktopStatusBar& statusBar, const Bundle& bundle)
        : screen_(screen),
          windowTitle_(std::move(windowTitle)),
          application_(application),
          statusBar_(statusBar),
          bundle_(bundle) {}

    Rect mainScreenBounds() const override { return screen_.bounds; }
    double mainScreenScale() const override { return screen_.scale; }
    std::shared_ptr<Window> makeWindow(const Rect& frame) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;
    std::shared_ptr<View> makeImageView(const Rect& frame) override;
    std::shared_ptr<View> makeActivityIndicatorView(ActivityIndicatorStyle style) override;
    std::shared_ptr<Image> imageNamed(std::string_view name) override;
    void transitionWithView(View& view, double seconds, Animations animations,
                            Completion completion) override;

    // The screen's bounds follow the interface's orientation.
    void setMainScreenBounds(const Rect& bounds) { screen_.bounds = bounds; }
    // The first window made, or none.
    std::shared_ptr<DesktopWindow> keyWindow() const;

  private:
    Screen screen_;
    std::string windowTitle_;
    DesktopApplication& application_;
    DesktopStatusBar& statusBar_;
    const Bundle& bundle_;
    std::vector<std::shared_ptr<DesktopWindow>> windows_;
};

}  // namespace marlet
