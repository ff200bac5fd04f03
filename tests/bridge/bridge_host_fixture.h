/*
 * Builds a small bridge on the simulated platform: a host that owns engine, queue and delegate,
 * and a plugin whose actions answer, take time, reenter, throw or work in the background. A test
 * enqueues a batch of commands, the queue finds the plugin through the host, and the plugin's
 * results reach the sim engine, which records the evaluated statements. Queue and plugin share the
 * host's fake clock, so time passes only when something advances it. The host must be owned by a
 * shared pointer and started before plugins are added.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_host.h"
#include "bridge/command_delegate_impl.h"
#include "bridge/command_queue.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "foundation/text_rules.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "support/log_capture.h"

namespace marlet::testing {

// A fake clock the queue reads; actions move it forward to "take" time.
struct FakeClock {
    MLTCommandQueue::Clock::time_point now{};
    void advance(std::chrono::milliseconds by) { now += by; }
};

// A plugin whose actions exercise the bridge.
class EchoPlugin : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Points into the host that added the plugin, so it is valid only while that host lives. The
    // slow action needs it set.
    FakeClock* clock = nullptr;
    // Callback identifiers in the order the actions began, "(none)" for a command without one;
    // reenter adds a marker of its own. The boom and later actions record nothing.
    std::vector<std::string> calls;
    int resets = 0;
    std::vector<Notification> openedURLs;

    // Answers at once with its first argument, a string.
    void echo(const MLTInvokedUrlCommand& command) {
        calls.push_back(command.callbackId().value_or("(none)"));
        // No default is given, so a missing argument or one of another kind leaves this empty and
        // the command is answered with an error.
        auto text = command.argumentAtIndex(0, std::nullopt, Value::Kind::String);
        auto result = text ? MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok,
                                                                              *text->string())
                           : MLTPluginResult::resultWithStatusMessageAsString(
                                 CommandStatus::Error, std::string("expected a string"));
        sendPluginResult(result, command.callbackId());
    }
    // Takes the milliseconds given as its first argument.
    void slow(const MLTInvokedUrlCommand& command) {
        calls.push_back(command.callbackId().value_or("(none)"));
        // A missing argument, or one without an integer value, counts as 0. Nothing sleeps; only
        // the fake clock moves.
        auto ms = command.argumentAtIndex(0, Value(0))->int64().value_or(0);
        clock->advance(std::chrono::milliseconds(ms));
    }
    // Asks the queue to run while it is running.
    void reenter(const MLTInvokedUrlCommand& command) {
        // Recorded before the nested call and again after it, so a test can see whether other
        // commands ran in between.
        calls.push_back(command.callbackId().value_or("(none)"));
        commandQueue->executePending();
        calls.push_back("reentered");
    }
    // Lets a test see what the queue does with an exception thrown by an action; it sends no
    // result itself.
    void boom(const MLTInvokedUrlCommand&) { throw std::runtime_error("kaboom"); }
    // Answers from the background queue, one result per string argument, keeping the callback.
    void later(const MLTInvokedUrlCommand& command) {
        // The command is copied into the task, which may run after the action has returned and its
        // reference has ended. The plugin itself is captured as a bare pointer and must outlive
        // the task.
        runInBackground([this, command] {
            for (const Value& argument : command.arguments()) {
                auto result = MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok,
                                                                               argument.asString());
                // Set on each result, the last included, so the page's callback is never released
                // by this action. Without arguments no result is sent.
                result.setKeepCallback(true);
                sendPluginResult(result, command.callbackId());
            }
        });
    }

    void onReset() override { ++resets; }
    void handleOpenURL(const Notification& notification) override {
        openedURLs.push_back(notification);
    }

    // Needed by reenter, which calls the queue from inside an action the queue is running.
    std::shared_ptr<MLTCommandQueue> commandQueue;

  protected:
    const MLTActionTable& actionTable() const override {
        // Built on the first call and shared by all instances; being static, it outlives the
        // reference returned. A new action can be called by name only once it is listed here.
        static const auto table = MLTActionTable::of<EchoPlugin>({
            {"echo", &EchoPlugin::echo},
            {"slow", &EchoPlugin::slow},
            {"reenter", &EchoPlugin::reenter},
            {"boom", &EchoPlugin::boom},
            {"later", &EchoPlugin::later},
        });
        return table;
    }
};

// Stands in for the view controller: a sim engine, the queue and the delegate, and plugins by
// lower-cased feature name.
class TestHost : public MLTBridgeHost, public std::enable_shared_from_this<TestHost> {
  public:
    explicit TestHost(SimPlatform& sim) : sim_(sim) {}

    // Separate from the constructor because weak_from_this gives an empty pointer until a shared
    // pointer owns the host. Queue and delegate get weak pointers, so the host owning them makes
    // no cycle.
    void start() {
        engine = SimWebViewEngine::initWithFrame(sim_.platform(), Rect{0, 0, 320, 480});
        queue = std::make_shared<MLTCommandQueue>(weak_from_this());
        delegate = std::make_shared<MLTCommandDelegateImpl>(weak_from_this());
        // Captures the bare host, so a queue kept longer than the host must not read its clock.
        queue->setClock([this] { return clock.now; });
    }

    // Call after start, since engine, delegate and queue are handed over as they are at that
    // moment. Names differing only in case share one entry: adding "ECHO" after "Echo" replaces
    // the first plugin.
    std::shared_ptr<EchoPlugin> addEcho(std::string feature = "Echo") {
        auto plugin = std::make_shared<EchoPlugin>(sim_.platform(), engine);
        plugin->setCommandDelegate(delegate);
        plugin->clock = &clock;
        plugin->commandQueue = queue;
        plugins[lowercaseString(feature)] = plugin;
        return plugin;
    }

    const Platform& platform() const override { return sim_.platform(); }
    std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine() const override { return engine; }
    std::shared_ptr<MLTCommandDelegate> commandDelegate() const override { return delegate; }
    std::shared_ptr<MLTCommandQueue> commandQueue() const override { return queue; }
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view name) override {
        // Checked before the plugins, so a feature listed in both places throws. An unknown name
        // gives null instead.
        if (auto failing = failingFeatures.find(lowercaseString(name));
            failing != failingFeatures.end()) {
            throw std::runtime_error(failing->second);
        }
        auto found = plugins.find(lowercaseString(name));
        return found == plugins.end() ? nullptr : found->second;
    }
    const std::string& wwwFolderName() const override { return www; }
    const Preferences& settings() const override { return preferences; }
    std::string userAgent() override { return "TestAgent/1.0"; }

    FakeClock clock;
    // Kept as the sim type rather than the protocol, because tests read its records and queue page
    // answers through it.
    std::shared_ptr<SimWebViewEngine> engine;
    std::shared_ptr<MLTCommandQueue> queue;
    std::shared_ptr<MLTCommandDelegateImpl> delegate;
    std::map<std::string, std::shared_ptr<MLTPlugin>> plugins;
    // Features whose plugin throws this while it is made.
    std::map<std::string, std::string> failingFeatures;
    // Returned by reference from wwwFolderName, so a test can change it after the start.
    std::string www = "www";
    Preferences preferences;

  private:
    // Not owned; the platform must outlive the host.
    SimPlatform& sim_;
};

// A sim platform with a host, a logging capture and the Echo plugin.
class BridgeTest : public ::testing::Test {
  protected:
    // The order matters: the plugin is built from the engine, delegate and queue that start
    // creates.
    void SetUp() override {
        host = std::make_shared<TestHost>(sim);
        host->start();
        echo = host->addEcho();
    }

    // The statement the page receives for a string result.
    static std::string callback(std::string_view id, int status, std::string_view json,
                                bool keep = false) {
        // The JSON is pasted in as it stands, so a string needs its own quotes: callback("b", 1,
        // "\"y\"") ends in nativeCallback('b',1,"y",0, 0). The number before the final 0 is the
        // keep flag.
        return fmt::format("marlet.require('marlet/exec').nativeCallback('{}',{},{},{}, 0)", id,
                           status, json, keep ? 1 : 0);
    }
    const std::vector<std::string>& evaluated() const { return host->engine->evaluatedScripts(); }
    // Runs the batch within the call, without turning the main loop. Work the commands left for
    // later still needs runPending.
    void run(std::string batch) {
        host->queue->enqueueCommandBatch(std::move(batch));
        host->queue->executePending();
    }

    // Members are destroyed from the last to the first: plugin and host go before the platform
    // they refer to, and the log capture goes last.
    LogCapture log;
    SimPlatform sim;
    std::shared_ptr<TestHost> host;
    std::shared_ptr<EchoPlugin> echo;
};

}  // namespace marlet::testing
