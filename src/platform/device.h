#pragma once

#include <optional>
#include <string>

namespace marlet {

// The device the application runs on.
class Device {
  public:
    virtual ~Device() = default;

    // The operating system's version, e.g. "12.4".
    virtual std::string systemVersion() const = 0;
    // The kind of device, e.g. "iPhone".
    virtual std::string model() const = 0;
    // The hardware model identifier ("hw.machine"), e.g. "iPhone10,4".
    virtual std::string machineName() const = 0;
    // Nullopt when the device does not offer a vendor identifier.
    virtual std::optional<std::string> identifierForVendor() const = 0;
    // Nullopt when the device does not offer the multitasking query.
    virtual std::optional<bool> isMultitaskingSupported() const = 0;
    // The user interface idiom: 0 phone, 1 pad; nullopt when the device cannot tell.
    virtual std::optional<int> userInterfaceIdiom() const = 0;
    // The physical orientation: 0 unknown, 1 portrait, 2 upside down, 3 and 4 the landscape
    // orientations (numbered as the interface orientations they allow), 5 face up, 6 face down.
    virtual int orientation() const = 0;
    // Sets the physical orientation, as the platform's "orientation" key does: the interface
    // then turns to it if the root view controller lets it.
    virtual void setOrientation(int orientation) = 0;
};

}  // namespace marlet
