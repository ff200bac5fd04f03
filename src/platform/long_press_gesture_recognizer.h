#pragma once

#include <functional>

namespace marlet {

// Recognises a finger held on a view. Attached to a view (gesture_recognizers.h), it takes the
// long presses on that view, so the view's own handling of them does not run.
class LongPressGestureRecognizer {
  public:
    // The platform's recogniser states, with its numbering.
    enum class State : int {
        Possible = 0,
        Began = 1,
        Changed = 2,
        Ended = 3,
        Cancelled = 4,
        Failed = 5,
    };
    // Called on the main thread at each state change after the press is recognised.
    using Action = std::function<void(LongPressGestureRecognizer& recognizer)>;

    virtual ~LongPressGestureRecognizer() = default;

    virtual State state() const = 0;
    // Seconds the finger must rest before the press begins.
    virtual double minimumPressDuration() const = 0;
    virtual void setMinimumPressDuration(double seconds) = 0;
    // Points the finger may move before the press fails.
    virtual double allowableMovement() const = 0;
    virtual void setAllowableMovement(double points) = 0;
};

}  // namespace marlet
