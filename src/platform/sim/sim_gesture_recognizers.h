/*
 * Stands in for the platform's gesture recogniser factory and keeps evidence for tests. One call
 * wraps an action in a recogniser, another pairs a recogniser with a view; neither checks for the
 * other, so a recogniser can be made and not attached.
 */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gesture_recognizers.h"
#include "platform/sim/sim_long_press_gesture_recognizer.h"

namespace marlet {

// Makes sim recognisers and records which view each was attached to.
class SimGestureRecognizers final : public GestureRecognizers {
  public:
    struct Attachment {
        // Not owned: the address identifies the view and dangles once the view is gone.
        const View* view;
        std::shared_ptr<SimLongPressGestureRecognizer> recognizer;
    };

    std::shared_ptr<LongPressGestureRecognizer> makeLongPressGestureRecognizer(
        LongPressGestureRecognizer::Action action) override {
        auto recognizer = std::make_shared<SimLongPressGestureRecognizer>(std::move(action));
        made_.push_back(recognizer);
        return recognizer;
    }
    void addGestureRecognizer(View& view,
                              std::shared_ptr<LongPressGestureRecognizer> recognizer) override {
        // The cast yields null for a recogniser of another class, and the attachment is still
        // recorded, so test the pointer before use.
        attachments_.push_back(
            {&view, std::dynamic_pointer_cast<SimLongPressGestureRecognizer>(recognizer)});
    }

    // Oldest first.
    const std::vector<std::shared_ptr<SimLongPressGestureRecognizer>>& made() const {
        return made_;
    }
    const std::vector<Attachment>& attachments() const { return attachments_; }

  private:
    std::vector<std::shared_ptr<SimLongPressGestureRecognizer>> made_;
    std::vector<Attachment> attachments_;
};

}  // namespace marlet
