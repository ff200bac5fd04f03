#pragma once

#include "shell/view_controller.h"

namespace marlet {

// The application's own view controller; it adds nothing to the framework's.
// Made with MLTViewController::init<MainViewController>(platform).
class MainViewController : public MLTViewController {
  public:
    using MLTViewController::MLTViewController;
};

}  // namespace marlet
