/*
 * Turns a numeric mask sent by the page into a list of allowed orientations for the view
 * controller and, for certain masks, an orientation forced on the device. The mask is read
 * leniently from the argument, then used twice: bit by bit for the list and as a whole value for
 * the forced orientation. The lock flag and the remembered orientation link one call to the next,
 * so that unlocking can return to where the screen stood before.
 */
#include "plugins/orientation/orientation.h"

#include <cmath>
#include <limits>

#include "bridge/class_registry.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/text_rules.h"
#include "platform/application.h"
#include "platform/device.h"
#include "platform/status_bar.h"
#include "shell/view_controller.h"

namespace marlet {
namespace {

// All four bits together: 1 + 2 + 4 + 8.
constexpr std::int64_t kUnlock = 15;

struct MaskBit {
    std::int64_t bit;
    int orientation;
};

// The page's bits and the interface orientation each adds to the list, in order.
constexpr MaskBit kMaskBits[] = {{1, 1}, {2, 2}, {4, 4}, {8, 3}};

struct Forced {
    std::int64_t mask;
    int orientation;
};

// Compared as whole values, not bit by bit: 12 (8 + 4) forces 3 and 3 (1 + 2) forces 1, while 5
// has no entry and forces nothing.
constexpr Forced kForced[] = {{8, 3}, {12, 3}, {4, 4}, {1, 1}, {3, 1}, {2, 2}};

}  // namespace

MARLET_REGISTER_PLUGIN(MLTOrientation);

const MLTActionTable& MLTOrientation::actionTable() const {
    static const auto table = MLTActionTable::of<MLTOrientation>(
        {{"screenOrientation", &MLTOrientation::screenOrientation}});
    return table;
}

// Mask 12 gives {4, 3}, in table order. Bits outside the table are ignored, so 0 and 16 both give
// an empty list.
std::vector<int> MLTOrientation::orientationsForMask(std::int64_t mask) {
    std::vector<int> orientations;
    for (const MaskBit& entry : kMaskBits) {
        if ((mask & entry.bit) != 0) {
            orientations.push_back(entry.orientation);
        }
    }
    return orientations;
}

std::optional<int> MLTOrientation::forcedOrientation(std::int64_t mask) {
    for (const Forced& entry : kForced) {
        if (entry.mask == mask) {
            return entry.orientation;
        }
    }
    return std::nullopt;
}

std::int64_t MLTOrientation::maskFromArgument(const std::optional<Value>& argument) {
    if (!argument) {
        return 0;
    }
    if (auto flag = argument->boolean()) {
        return *flag ? 1 : 0;
    }
    if (auto integer = argument->int64()) {
        return *integer;
    }
    if (auto number = argument->number()) {
        // Truncated, and held within the integer's range.
        constexpr auto limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
        // NaN must go first: it fails every comparison below and would reach the cast, which is
        // undefined for it.
        if (std::isnan(*number)) {
            return 0;
        }
        // As a double the limit rounds up to 2^63, one above the largest integer, so ">=" is
        // needed to keep that value from the cast.
        if (std::abs(*number) >= limit) {
            return *number > 0 ? std::numeric_limits<std::int64_t>::max()
                               : std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(*number);
    }
    if (const std::string* text = argument->string()) {
        return integerValue(*text);
    }
    return 0;
}

void MLTOrientation::screenOrientation(const MLTInvokedUrlCommand& command) {
    const std::int64_t mask = maskFromArgument(command.argumentAtIndex(0));
    const std::vector<int> orientations = orientationsForMask(mask);
    // The controller takes the list; without one there is nothing to give it to.
    auto controller = viewController();
    if (!controller) {
        sendPluginResult(
            MLTPluginResult::resultWithStatusMessageAsString(
                CommandStatus::InvalidAction, "Error calling to set supported orientations"),
            command.callbackId());
        return;
    }
    if (mask != kUnlock) {
        controller->setSupportedOrientations(orientations);
    }
    Device& device = platform().device;
    if (mask == kUnlock) {
        // 0 is the starting value: an unlock before any orientation was remembered leaves device
        // and controller alone but still answers Ok.
        if (lastOrientation_ != 0) {
            device.setOrientation(lastOrientation_);
            controller->setSupportedOrientations(orientations);
            platform().application.attemptRotationToDeviceOrientation();
        }
        isLocked_ = false;
    } else {
        // Remembered only while unlocked, so locking with 1 and then with 8 still returns to the
        // orientation before the first.
        if (!isLocked_) {
            lastOrientation_ = platform().statusBar.orientation();
        }
        const auto forced = forcedOrientation(mask);
        // Mask 5 narrows the list but forces nothing, so it does not count as a lock and the next
        // call remembers the orientation afresh.
        isLocked_ = forced.has_value();
        if (forced) {
            device.setOrientation(*forced);
        }
    }
    sendPluginResult(MLTPluginResult::resultWithStatus(CommandStatus::Ok), command.callbackId());
}

}  // namespace marlet
