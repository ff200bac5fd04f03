#pragma once

#include "foundation/notification_center.h"
#include "platform/geometry.h"

namespace marlet {

class ViewController;

// Posted by the status bar, on the main thread, after its frame changed (shown, hidden, turned
// with the interface, a double-height bar).
inline constexpr char UIApplicationDidChangeStatusBarFrameNotification[] =
    "UIApplicationDidChangeStatusBarFrameNotification";
// The platform's own: posted by the status bar (the sender) whenever it is hidden or shown; the
// user info is the new hidden value, as an observer of the application's "statusBarHidden"
// property hears it.
inline constexpr char StatusBarHiddenDidChangeNotification[] =
    "StatusBarHiddenDidChangeNotification";
// The platform's own: posted by the status bar (the sender) when the user taps it. On the
// device the tap goes to the one scroll view that scrolls to the top on a tap; whoever catches
// taps observes this.
inline constexpr char StatusBarTapNotification[] = "StatusBarTapNotification";

// The application's status bar across the top of the screen: its state and its notifications,
// the same on every platform. A platform draws it by overriding appearanceChanged.
class StatusBar {
  public:
    // Bar styles: dark content (the default) and light content.
    static constexpr int kStyleDefault = 0;
    static constexpr int kStyleLightContent = 1;

    StatusBar(NotificationCenter& center, double width, double height, bool hidden);
    virtual ~StatusBar() = default;
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // The bar's frame in the screen's coordinates; the zero rectangle while it is hidden.
    Rect frame() const;
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    int style() const { return style_; }
    void setStyle(int style);
    // The interface orientation (1 portrait, 2 upside down, 3 landscape right, 4 landscape left).
    int orientation() const { return orientation_; }
    // The interface turned: the bar now spans the given width.
    void setOrientation(int orientation, double width);
    // A taller bar (a call in progress) or the normal one.
    void setHeight(double height);
    // How far from the top of the window content is clear of the bar, as a web view's
    // safe-area top inset reports it at the window's top (devices without a sensor housing).
    double safeAreaInsetTop() const { return frame().height; }

    // The user tapped the bar.
    void tap();
    // Applies a view controller's answers (prefersStatusBarHidden, preferredStatusBarStyle),
    // for applications whose view controllers decide the bar's appearance.
    void updateAppearance(const ViewController& controller);
    // A player's window has no bar until the application shows one: a view controller that has
    // not said whether it wants the bar then keeps it hidden, where a phone's shows it.
    bool hiddenUnlessShown() const { return hiddenUnlessShown_; }
    void setHiddenUnlessShown(bool hiddenUnlessShown) { hiddenUnlessShown_ = hiddenUnlessShown; }

  protected:
    // Style, visibility or frame changed, before the change is posted.
    virtual void appearanceChanged() {}

  private:
    void frameChanged();

    NotificationCenter& center_;
    double width_;
    double height_;
    bool hidden_;
    bool hiddenUnlessShown_ = false;
    int style_ = kStyleDefault;
    int orientation_ = 1;
};

}  // namespace marlet
