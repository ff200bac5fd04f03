// A plugin for the end-to-end tests, built into a copy of the marlet program (marlet_probe_host):
// "echo" answers with the arguments as the native side received them, "answerEach" answers
// from the background once per argument, "fail" throws, and "fetchQueued" asks the page for the
// commands it queued, as an engine without script messages does when the page signals them.
#include <stdexcept>

#include "bridge/class_registry.h"
#include "bridge/command_queue.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "shell/view_controller.h"

namespace marlet {

class E2EProbe : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void echo(const MLTInvokedUrlCommand& command) {
        // Multipart carries the binary arguments as well.
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsMultipart(CommandStatus::Ok,
                                                                             command.arguments()),
                         command.callbackId());
    }
    // Binary arguments come back as ArrayBuffers, the others as they came; the callback is kept.
    void answerEach(const MLTInvokedUrlCommand& command) {
        runInBackground([this, command] {
            for (const Value& argument : command.arguments()) {
                auto result = argument.isBytes()
                                  ? MLTPluginResult::resultWithStatusMessageAsArrayBuffer(
                                        CommandStatus::Ok, argument.asBytes())
                                  : MLTPluginResult::resultWithStatusMessageAsArray(
                                        CommandStatus::Ok, List{argument});
                result.setKeepCallback(true);
                sendPluginResult(result, command.callbackId());
            }
        });
    }
    void fail(const MLTInvokedUrlCommand&) { throw std::runtime_error("the probe failed"); }
    void fetchQueued(const MLTInvokedUrlCommand&) {
        auto controller = viewController();
        if (auto queue = controller ? controller->commandQueue() : nullptr) {
            queue->fetchCommandsFromJs();
        }
    }

  protected:
    const MLTActionTable& actionTable() const override {
        static const auto table = MLTActionTable::of<E2EProbe>({
            {"echo", &E2EProbe::echo},
            {"answerEach", &E2EProbe::answerEach},
            {"fail", &E2EProbe::fail},
            {"fetchQueued", &E2EProbe::fetchQueued},
        });
        return table;
    }
};

MARLET_REGISTER_PLUGIN(E2EProbe);

}  // namespace marlet
