#pragma once

#include "bridge/action_table.h"
#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"

namespace marlet {

// A plugin the configuration can name ("EchoProbe", registered in wk_navigation_test.cpp): it
// answers every call at once with its first argument and counts page resets.
class EchoProbe : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void echo(const MLTInvokedUrlCommand& command) {
        sendPluginResult(MLTPluginResult(CommandStatus::Ok, command.argumentAtIndex(0)),
                         command.callbackId());
    }
    // Runs a statement of its own in the page, then echoes.
    void say(const MLTInvokedUrlCommand& command) {
        commandDelegate()->evalJs("said()");
        echo(command);
    }
    void onReset() override { ++resets; }

    int resets = 0;

  protected:
    const MLTActionTable& actionTable() const override {
        static const auto table = MLTActionTable::of<EchoProbe>(
            {{"echo", &EchoProbe::echo}, {"say", &EchoProbe::say}});
        return table;
    }
};

}  // namespace marlet
