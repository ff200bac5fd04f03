/*
 * Keeps a device's properties as plain fields that the setters replace and the getters return. The
 * defaults describe a phone, so a test sets only the values it cares about. Nothing is locked or
 * announced: set values before other threads read them, and tell the code under test about a
 * change by other means.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/device.h"

namespace marlet {

// A device whose answers tests set.
class SimDevice final : public Device {
  public:
    std::string systemVersion() const override { return systemVersion_; }
    std::string model() const override { return model_; }
    std::string machineName() const override { return machineName_; }
    std::optional<std::string> identifierForVendor() const override { return identifierForVendor_; }
    // Three answers are possible: true, false or none. Testing the optional itself would take a
    // stored false for true, so callers must look at the value inside.
    std::optional<bool> isMultitaskingSupported() const override { return multitaskingSupported_; }
    std::optional<int> userInterfaceIdiom() const override { return userInterfaceIdiom_; }
    int orientation() const override { return orientation_; }

    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    void setModel(std::string model) { model_ = std::move(model); }
    void setMachineName(std::string name) { machineName_ = std::move(name); }
    // Pass std::nullopt to have the device answer that it has no identifier.
    void setIdentifierForVendor(std::optional<std::string> id) {
        identifierForVendor_ = std::move(id);
    }
    void setMultitaskingSupported(std::optional<bool> supported) {
        multitaskingSupported_ = supported;
    }
    void setUserInterfaceIdiom(std::optional<int> idiom) { userInterfaceIdiom_ = idiom; }
    // Only kept: the sim's interface turns when a test says so.
    void setOrientation(int orientation) override { orientation_ = orientation; }

  private:
    std::string systemVersion_ = "12.4";
    std::string model_ = "iPhone";
    std::string machineName_ = "iPhone10,4";
    std::optional<std::string> identifierForVendor_ = "0B5C5B5E-4C4B-4E4D-9C3B-2E4C1A5D6F70";
    std::optional<bool> multitaskingSupported_ = true;
    // A real answer of 0, distinct from none until a test passes std::nullopt.
    std::optional<int> userInterfaceIdiom_ = 0;
    // Portrait, in the numbering of interface_orientation.h.
    int orientation_ = 1;
};

}  // namespace marlet
