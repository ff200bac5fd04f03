#pragma once

#include <utility>

#include "platform/long_press_gesture_recognizer.h"

namespace marlet {

// Keeps its settings; a test plays a press through it with press().
class SimLongPressGestureRecognizer final : public LongPressGestureRecognizer {
  public:
    explicit SimLongPressGestureRecognizer(Action action) : action_(std::move(action)) {}

    State state() const override { return state_; }
    double minimumPressDuration() const override { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) override { minimumPressDuration_ = seconds; }
    double allowableMovement() const override { return allowableMovement_; }
    void setAllowableMovement(double points) override { allowableMovement_ = points; }

    // Moves to the state and runs the action, as the platform does for a recognised press.
    void press(State state) {
        state_ = state;
        if (action_) {
            action_(*this);
        }
    }

  private:
    Action action_;
    State state_ = State::Possible;
    // The platform's defaults.
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10.0;
};

}  // namespace marlet
