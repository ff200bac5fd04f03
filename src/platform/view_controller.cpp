/*
 * Creates a controller's view on first demand; a loadView override must leave view_ set, or the
 * next view() call loads again.
 */
#include "platform/view_controller.h"

#include "platform/view_factory.h"

namespace marlet {

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    view_ = views_.makeView(views_.mainScreenBounds());
}

}  // namespace marlet
