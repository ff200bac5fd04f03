#pragma once

#include <memory>

#include "platform/gesture_recognizers.h"

namespace marlet {

// Makes GTK long-press recognisers and attaches them to desktop views.
class DesktopGestureRecognizers final : public GestureRecognizers {
  public:
    std::shared_ptr<LongPressGestureRecognizer> makeLongPressGestureRecognizer(
        LongPressGestureRecognizer::Action action) override;
    // Views and recognisers of another platform are ignored.
    void addGestureRecognizer(View& view,
                              std::shared_ptr<LongPressGestureRecognizer> recognizer) override;
};

}  // namespace marlet
