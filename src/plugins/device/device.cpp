/*
 * Answers a single page action with a dictionary describing the device and the framework. The
 * values are read afresh for each request, except the identifier, which comes from the user
 * defaults once it has been stored there. The first request therefore also writes to the defaults.
 */
#include "plugins/device/device.h"

#include <fmt/format.h>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/framework_version.h"
#include "foundation/user_defaults.h"
#include "foundation/uuid.h"
#include "platform/device.h"

namespace marlet {
namespace {

// Renaming this key would give existing installations a new identifier.
constexpr char kUuidKey[] = "MLTUUID";

}  // namespace

MARLET_REGISTER_PLUGIN(MLTDevice);

const MLTActionTable& MLTDevice::actionTable() const {
    static const auto table =
        MLTActionTable::of<MLTDevice>({{"getDeviceInfo", &MLTDevice::getDeviceInfo}});
    return table;
}

void MLTDevice::getDeviceInfo(const MLTInvokedUrlCommand& command) {
    sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsDictionary(CommandStatus::Ok, deviceProperties()),
        command.callbackId());
}

Dictionary MLTDevice::deviceProperties() {
    const Device& device = platform().device;
    std::string model = device.machineName();
    std::string version = device.systemVersion();
    std::string uuid = uniqueAppInstanceIdentifier(device);
    // Pages written for the phone build read these two as they are there.
    return Dictionary{
        {"manufacturer", Value("Apple")},  {"model", Value(std::move(model))},
        {"platform", Value("iOS")},        {"version", Value(std::move(version))},
        {"uuid", Value(std::move(uuid))},  {"marlet", Value(marletVersion())},
        {"isVirtual", Value(isVirtual())},
    };
}

std::string MLTDevice::uniqueAppInstanceIdentifier(const Device& device) {
    UserDefaults& defaults = platform().standardUserDefaults;
    // The stored value wins over the vendor identifier, so a later change of the latter does not
    // reach the page.
    if (auto stored = defaults.stringForKey(kUuidKey)) {
        return *stored;
    }
    auto vendor = device.identifierForVendor();
    std::string identifier = vendor ? std::move(*vendor) : Uuid::randomString();
    // Stored before it is returned, so the next call finds the same value; a random UUID could not
    // be made again.
    defaults.setObject(Value(identifier), kUuidKey);
    // Asks for the write now, so that an early exit of the application is less likely to lose the
    // identifier.
    defaults.synchronize();
    return identifier;
}

std::string MLTDevice::marletVersion() {
    return marletVersionString();
}

}  // namespace marlet
