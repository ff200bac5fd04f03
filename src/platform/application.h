#pragma once

#include <memory>

namespace marlet {

class ApplicationDelegate;

// The running application. Its state changes are posted on the platform's notification center
// under the names in application_notifications.h.
class Application {
  public:
    virtual ~Application() = default;

    virtual std::shared_ptr<ApplicationDelegate> delegate() const = 0;
    // Turns the interface to the device's orientation if the root view controller allows it.
    virtual void attemptRotationToDeviceOrientation() = 0;
};

}  // namespace marlet
