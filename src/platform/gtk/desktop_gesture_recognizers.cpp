/*
 * Makes long-press recognisers and ties them to a view's widget, after checking at run time that
 * both are of this platform's kinds.
 */
#include "platform/gtk/desktop_gesture_recognizers.h"

#include "platform/gtk/desktop_long_press_gesture_recognizer.h"
#include "platform/gtk/desktop_view.h"

namespace marlet {

std::shared_ptr<LongPressGestureRecognizer>
DesktopGestureRecognizers::makeLongPressGestureRecognizer(
    LongPressGestureRecognizer::Action action) {
    return std::make_shared<DesktopLongPressGestureRecognizer>(std::move(action));
}

void DesktopGestureRecognizers::addGestureRecognizer(
    View& view, std::shared_ptr<LongPressGestureRecognizer> recognizer) {
    auto* desktopView = dynamic_cast<DesktopView*>(&view);
    auto desktopRecognizer =
        std::dynamic_pointer_cast<DesktopLongPressGestureRecognizer>(recognizer);
    // A null recogniser also casts to null, so it is ignored too.
    if (desktopView == nullptr || !desktopRecognizer) {
        return;
    }
    // Done before the next line, whose move leaves desktopRecognizer empty.
    desktopRecognizer->attach(desktopView->widget());
    desktopView->keepGestureRecognizer(std::move(desktopRecognizer));
}

}  // namespace marlet
