#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marlet {

// A device the desktop host imitates: the window's size in points, the device pixel ratio the
// page sees, and what the device reports about itself.
struct DeviceProfile {
    std::string_view name;
    double width;
    double height;
    int scale;
    std::string_view model;
    std::string_view description;
    // The user interface idiom: 0 phone, 1 pad.
    int interfaceIdiom;
    // In points, shown.
    double statusBarHeight;
};

// Every profile, the default first.
std::span<const DeviceProfile> deviceProfiles();
std::optional<DeviceProfile> findDeviceProfile(std::string_view name);

}  // namespace marlet
