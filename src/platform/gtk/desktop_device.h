#pragma once

#include <functional>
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
    // The device stands upright until it is turned.
    int orientation() const override { return orientation_; }
    void setOrientation(int orientation) override {
        orientation_ = orientation;
        if (orientationChanged_) {
            orientationChanged_();
        }
    }
    // Runs after every change of the orientation.
    void setOrientationHandler(std::function<void()> handler) {
        orientationChanged_ = std::move(handler);
    }

  private:
    std::string systemVersion_;
    std::string model_;
    std::string machineName_;
    int interfaceIdiom_;
    int orientation_ = 1;
    std::function<void()> orientationChanged_;
};

}  // namespace marlet
