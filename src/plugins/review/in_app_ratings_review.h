#pragma once

#include "bridge/plugin.h"

namespace marlet {

class MLTInvokedUrlCommand;

// Lets the page ask the store to show its rating prompt; whether it shows is the store's call.
class InAppRatingsReview : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void pluginInitialize() override;
    // Asks on systems from 10.3 on, does nothing before; never answers the page.
    void requestReview(const MLTInvokedUrlCommand& command);

  protected:
    const MLTActionTable& actionTable() const override;
};

}  // namespace marlet
