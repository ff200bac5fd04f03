#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "foundation/value.h"

namespace marlet {

class Window;

// What the platform tells the application's delegate.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;

    // Launch is over; the delegate makes and shows its window. Returns whether launching
    // succeeded.
    virtual bool applicationDidFinishLaunchingWithOptions(const Dictionary& launchOptions) = 0;
    // Another application asks this one to open a URL. Returns whether it was handled.
    virtual bool applicationOpenURL(const std::optional<Url>& url,
                                    const std::optional<std::string>& sourceApplication,
                                    const std::optional<Value>& annotation) = 0;
    // Mask of the orientation bits the window may take.
    virtual std::uint32_t applicationSupportedInterfaceOrientationsForWindow(
        const Window* window) = 0;
    virtual void applicationDidReceiveMemoryWarning() {}
};

}  // namespace marlet
