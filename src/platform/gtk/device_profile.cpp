/*
 * Keeps the fixed table of imitated devices and hands it out whole, in table order, or one entry
 * copied by name.
 */
#include "platform/gtk/device_profile.h"

#include <algorithm>
#include <array>

namespace marlet {
namespace {

constexpr std::array kProfiles{
    DeviceProfile{"phone", 375, 667, 2, "iPhone", "375x667 points at scale 2 (iPhone 8)", 0, 20},
    DeviceProfile{"tablet", 768, 1024, 2, "iPad", "768x1024 points at scale 2 (iPad)", 1, 20},
};

}  // namespace

std::span<const DeviceProfile> deviceProfiles() {
    return kProfiles;
}

// The match is exact, case included: "tablet" finds the second entry, "Tablet" finds none.
std::optional<DeviceProfile> findDeviceProfile(std::string_view name) {
    auto found =
        std::find_if(kProfiles.begin(), kProfiles.end(),
                     [name](const DeviceProfile& profile) { return profile.name == name; });
    return found != kProfiles.end() ? std::optional(*found) : std::nullopt;
}

}  // namespace marlet
