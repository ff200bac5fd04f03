#pragma once

#include "platform/long_press_gesture_recognizer.h"

typedef struct _GtkGesture GtkGesture;
typedef struct _GtkWidget GtkWidget;

namespace marlet {

// A long press on a GTK widget (GtkGestureLongPress), with a mouse button held down as well as a
// finger. Attached in the capture phase, it sees a press before the widget's children do, and
// it claims the press once recognised, so the children's own long-press handling is cancelled.
class DesktopLongPressGestureRecognizer final : public LongPressGestureRecognizer {
  public:
    explicit DesktopLongPressGestureRecognizer(Action action);
    ~DesktopLongPressGestureRecognizer() override;
    DesktopLongPressGestureRecognizer(const DesktopLongPressGestureRecognizer&) = delete;
    DesktopLongPressGestureRecognizer& operator=(const DesktopLongPressGestureRecognizer&) = delete;

    State state() const override { return state_; }
    double minimumPressDuration() const override { return minimumPressDuration_; }
    // GTK scales its long-press time (gtk-long-press-time) by a factor from 0.5 to 2, so the
    // duration in effect is kept within that range.
    void setMinimumPressDuration(double seconds) override;
    double allowableMovement() const override { return allowableMovement_; }
    // Kept for callers; GTK fails a press that moves past its drag threshold.
    void setAllowableMovement(double points) override { allowableMovement_ = points; }

    // Starts recognising presses on the widget; a recogniser serves one widget.
    void attach(GtkWidget* widget);

  private:
    void applyDuration();
    void change(State state);

    Action action_;
    State state_ = State::Possible;
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10.0;
    GtkGesture* gesture_ = nullptr;
};

}  // namespace marlet
