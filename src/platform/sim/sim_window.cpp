#include "platform/sim/sim_window.h"

namespace marlet {

void SimWindow::makeKeyAndVisible() {
    if (keyAndVisible_) {
        return;
    }
    keyAndVisible_ = true;
    if (!root_) {
        return;
    }
    // Keeps the controller alive through its own calls.
    auto root = root_;
    root->view();
    root->viewWillAppear(false);
    root->viewWillLayoutSubviews();
    root->viewDidLayoutSubviews();
    root->viewDidAppear(false);
}

}  // namespace marlet
