#pragma once

#include <memory>

#include "platform/geometry.h"
#include "platform/view_controller.h"

namespace marlet {

// The application's window. It shows its root view controller's view and drives that
// controller's view life cycle.
class Window {
  public:
    virtual ~Window() = default;

    virtual Rect frame() const = 0;
    virtual void setAutoresizesSubviews(bool autoresizes) = 0;
    virtual std::shared_ptr<ViewController> rootViewController() const = 0;
    virtual void setRootViewController(std::shared_ptr<ViewController> controller) = 0;
    // Shows the window: loads the root's view and tells the controller it appears.
    virtual void makeKeyAndVisible() = 0;
};

}  // namespace marlet
