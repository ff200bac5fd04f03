#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/preferences.h"

namespace marlet {

class MLTCommandDelegate;
class MLTCommandQueue;
class MLTPlugin;
class MLTWebViewEngineProtocol;
struct Platform;

// What the command queue and the command delegate reach through the view controller that owns
// them (the controller lives above the bridge, so they see it through this interface).
class MLTBridgeHost {
  public:
    virtual ~MLTBridgeHost() = default;

    virtual const Platform& platform() const = 0;
    virtual std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine() const = 0;
    virtual std::shared_ptr<MLTCommandDelegate> commandDelegate() const = 0;
    virtual std::shared_ptr<MLTCommandQueue> commandQueue() const = 0;
    virtual std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view pluginName) = 0;
    virtual const std::string& wwwFolderName() const = 0;
    virtual const Preferences& settings() const = 0;
    virtual std::string userAgent() = 0;
};

}  // namespace marlet
