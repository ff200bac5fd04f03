#pragma once

#include "bridge/plugin.h"

namespace marlet {

class MLTInvokedUrlCommand;

// Writes the page's console lines to the system's console. Registered as "MLTLogger".
class MLTLogger : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Arguments: level, message. A "LOG" line is the message alone; others carry the level.
    void logLevel(const MLTInvokedUrlCommand& command);

  protected:
    const MLTActionTable& actionTable() const override;
};

}  // namespace marlet
