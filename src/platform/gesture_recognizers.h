#pragma once

#include <memory>

#include "platform/long_press_gesture_recognizer.h"

namespace marlet {

class View;

// Makes gesture recognisers and attaches them to views.
class GestureRecognizers {
  public:
    virtual ~GestureRecognizers() = default;

    // The action runs with the recogniser whenever its state changes.
    virtual std::shared_ptr<LongPressGestureRecognizer> makeLongPressGestureRecognizer(
        LongPressGestureRecognizer::Action action) = 0;
    // The view keeps the recogniser for as long as the view lives.
    virtual void addGestureRecognizer(View& view,
                                      std::shared_ptr<LongPressGestureRecognizer> recognizer) = 0;
};

}  // namespace marlet
