#pragma once

#include <string>

#include "bridge/plugin.h"
#include "foundation/value.h"

namespace marlet {

class Device;
class MLTInvokedUrlCommand;

// Tells the page what it runs on: maker, hardware model, system and its version, an identifier
// stable for this installation, the framework's version and whether the device is simulated.
class MLTDevice : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Answers Ok with deviceProperties(); the arguments are ignored.
    void getDeviceInfo(const MLTInvokedUrlCommand& command);

    // The seven entries the page reads, built afresh on every call.
    Dictionary deviceProperties();
    // The identifier stored under "MLTUUID"; made (the vendor identifier, else a random UUID)
    // and stored on first demand, and never changed after that.
    std::string uniqueAppInstanceIdentifier(const Device& device);
    bool isVirtual() const { return false; }
    static std::string marletVersion();

  protected:
    const MLTActionTable& actionTable() const override;
};

}  // namespace marlet
