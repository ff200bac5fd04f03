#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace marlet {

class ApplicationDelegate;

// Identifies a background task; UIBackgroundTaskInvalid is none.
using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// The running application. Its state changes are posted on the platform's notification center
// under the names in application_notifications.h.
class Application {
  public:
    virtual ~Application() = default;

    virtual std::shared_ptr<ApplicationDelegate> delegate() const = 0;

    // Asks for time to finish work once the application leaves the foreground or ends: the
    // application stays until the task ends or its time is up. When the time is up, the handler
    // runs on the main thread and the task counts as ended. Main thread.
    virtual BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> handler) = 0;
    // Any thread. An identifier of a task that is not running is ignored.
    virtual void endBackgroundTask(BackgroundTaskIdentifier identifier) = 0;
    // Turns the interface to the device's orientation if the root view controller allows it.
    virtual void attemptRotationToDeviceOrientation() = 0;
};

}  // namespace marlet
