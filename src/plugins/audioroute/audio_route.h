#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/plugin.h"
#include "foundation/notification_center.h"

namespace marlet {

class MLTInvokedUrlCommand;

// Tells the page which audio outputs are in use, sends the sound to the built-in speaker or
// back to the route's own outputs, and reports every route change to the callback the page
// registers.
class AudioRoute : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void pluginInitialize() override;

    // Page actions.
    // Answers the list of output names of the current route.
    void currentOutputs(const MLTInvokedUrlCommand& command);
    // "speaker" (exactly) selects the built-in speaker; any other text the route's own outputs.
    void overrideOutput(const MLTInvokedUrlCommand& command);
    // Keeps the callback for the route-change events (answers no result, kept).
    void setRouteChangeCallback(const MLTInvokedUrlCommand& command);

    // Any thread.
    void routeChange(const Notification& notification);
    std::optional<std::string> callbackId() const;

    // Pure rules.
    static std::string_view outputName(std::string_view portType);
    static std::string_view reasonText(std::int64_t reason);

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    mutable std::mutex callbackMutex_;
    std::optional<std::string> callbackId_;
    NotificationCenter::Token routeObserver_;
};

}  // namespace marlet
