#pragma once

#include <optional>
#include <string>

#include "platform/device.h"
#include "platform/kernel_machine_name.h"

namespace marlet {

// The imitated device: the model of its profile, the system version the host was given, the
// desktop kernel's machine name. The desktop has no vendor identifier.
class DesktopDevice final : public Device {
  public:
    DesktopDevice(std::string systemVersion, std::string model, int interfaceIdiom)
        : systemVersion_(std::move(systemVersion)),
          model_(std::move(model)),
          machineName_(kernelMachineName()),
          interfaceIdiom_(interfaceIdiom) {}

    std::string systemVersion() const override { return systemVersion_; }
    std::string model() const override { return model_; }
    std::string machineName() const override { return machineName_; }
    std::optional<std::string> identifierForVendor() const override { return std::nullopt; }
    std::optional<bool> isMultitaskingSupported() const override { return true; }
    std::optional<int> userInterfaceIdiom() const override { return interfaceIdiom_; }
    // The desktop device stands upright.
    int orientation() const override { return 1; }

  private:
    std::string systemVersion_;
    std::string model_;
    std::string machineName_;
    int interfaceIdiom_;
};

}  // namespace marlet
