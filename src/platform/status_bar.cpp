/*
 * Holds the bar's state and announces real changes in two steps: first to the platform's drawing
 * through appearanceChanged, then to observers through the notification center. Setters compare
 * with the stored value first, so repeating one stays silent. A style change stops after the first
 * step, since it moves no frame.
 */
#include "platform/status_bar.h"

#include "platform/view_controller.h"

namespace marlet {

StatusBar::StatusBar(NotificationCenter& center, double width, double height, bool hidden)
    : center_(center), width_(width), height_(height), hidden_(hidden) {}

Rect StatusBar::frame() const {
    return hidden_ ? Rect{} : Rect{0, 0, width_, height_};
}

void StatusBar::setHidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    appearanceChanged();
    center_.post(StatusBarHiddenDidChangeNotification, this, Value(hidden));
    // Posted directly, because frameChanged would say nothing for a bar that has just been hidden.
    center_.post(UIApplicationDidChangeStatusBarFrameNotification, this);
}

void StatusBar::setStyle(int style) {
    if (style != style_) {
        style_ = style;
        appearanceChanged();
    }
}

void StatusBar::setOrientation(int orientation, double width) {
    orientation_ = orientation;
    // Going from orientation 1 to 2 at an unchanged width stores the 2 but announces nothing.
    if (width != width_) {
        width_ = width;
        appearanceChanged();
        frameChanged();
    }
}

void StatusBar::setHeight(double height) {
    if (height != height_) {
        height_ = height;
        appearanceChanged();
        frameChanged();
    }
}

void StatusBar::tap() {
    center_.post(StatusBarTapNotification, this);
}

void StatusBar::updateAppearance(const ViewController& controller) {
    setStyle(controller.preferredStatusBarStyle());
    setHidden(controller.prefersStatusBarHidden());
}

void StatusBar::frameChanged() {
    // A hidden bar's frame is the zero rectangle whatever its size.
    if (!hidden_) {
        center_.post(UIApplicationDidChangeStatusBarFrameNotification, this);
    }
}

}  // namespace marlet
