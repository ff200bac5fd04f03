#pragma once

#include <optional>

#include "platform/geometry.h"

namespace marlet {

class DesktopApplication;
class DesktopDevice;
class DesktopLegacyWebView;
class DesktopStatusBar;
class DesktopViewFactory;
class DesktopWebViewFactory;

// Turns the interface as a phone does: when the device turns (its orientation is set, or the
// person turns it with Ctrl+Left and Ctrl+Right in the window) or the application asks for an
// attempt, the interface takes the device's orientation if the root view controller lets it
// turn and supports it. A landscape interface swaps the window's width and height; the screen,
// the status bar and the root view follow, and the page gets the resize and the
// "orientationchange" event (with window.orientation) it would get on a phone.
class DesktopRotation {
  public:
    DesktopRotation(DesktopViewFactory& views, DesktopStatusBar& statusBar, DesktopDevice& device,
                    DesktopApplication& application, DesktopWebViewFactory& webViews,
                    DesktopLegacyWebView& legacyWebViews, Size portrait);
    ~DesktopRotation();
    DesktopRotation(const DesktopRotation&) = delete;
    DesktopRotation& operator=(const DesktopRotation&) = delete;

    // A player's window: its size is the screen's, and the device's orientation follows its
    // aspect (landscape when wider than high); there are no keys to turn the device. Before
    // launched().
    void followWindow(Size size);
    // The person resized the player's window.
    void windowResized(Size size);
    // The window is shown: the interface starts in an orientation the controller supports, and
    // the person may turn the device.
    void launched();
    // The interface follows the device as far as the root view controller lets it.
    void attempt();
    // The person turns the device a quarter.
    void turnDevice(bool clockwise);

  private:
    void turnTo(bool mayTurn);
    void turnInterface(int orientation);
    // The screen, the status bar, the window and the root view take the size.
    void resize(Size size, int orientation);

    DesktopViewFactory& views_;
    DesktopStatusBar& statusBar_;
    DesktopDevice& device_;
    DesktopApplication& application_;
    DesktopWebViewFactory& webViews_;
    DesktopLegacyWebView& legacyWebViews_;
    Size portrait_;
    // The player's window's size, when the screen follows the window.
    std::optional<Size> windowSize_;
    unsigned long keyHandler_ = 0;
};

}  // namespace marlet
