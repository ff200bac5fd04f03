/*
 * Shared ground for tests that run a view controller on the simulated platform. ControllerTest
 * writes a bundle with a start page and a configuration, start makes the controller and loads its
 * view, and engine, www and log let a test compare what came out. ShellProbe is the plugin such a
 * configuration can name. Configuration files have to be written before the view is loaded,
 * because that is when a missing one is reported.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/view_controller.h"
#include "support/log_capture.h"

namespace marlet::testing {

// A plugin class the configuration can name ("ShellProbe"): it counts its set-up and answers
// "echo" with its first argument.
class ShellProbe : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Notes whether the controller and the command delegate were already attached at this moment,
    // since a later look could not tell.
    void pluginInitialize() override {
        ++initialized;
        hadControllerAtInitialize = viewController() != nullptr && commandDelegate() != nullptr;
    }
    void echo(const MLTInvokedUrlCommand& command) {
        sendPluginResult(MLTPluginResult(CommandStatus::Ok, command.argumentAtIndex(0)),
                         command.callbackId());
    }

    // The same, from the background queue.
    void echoLater(const MLTInvokedUrlCommand& command) {
        // The command is copied into the closure because the work may run after the caller's
        // reference has gone.
        runInBackground([this, command] { echo(command); });
    }

    int initialized = 0;
    bool hadControllerAtInitialize = false;

  protected:
    const MLTActionTable& actionTable() const override {
        // Built on the first call and then shared by the instances. A derived class that does not
        // override this method answers the same two actions.
        static const auto table = MLTActionTable::of<ShellProbe>(
            {{"echo", &ShellProbe::echo}, {"echoLater", &ShellProbe::echoLater}});
        return table;
    }
};

// A sim device with a game bundle: config.xml (the sim engine plus what the test adds) and
// www/index.html.
class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim.writeBundleFile("www/index.html", "<html></html>");
        writeConfig("");
    }

    // Replaces the whole file, so a second call drops what the first one added. The body is an
    // argument and not part of the format string, so braces in it need no escaping.
    void writeConfig(std::string_view body) {
        sim.writeBundleFile("config.xml", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="org.marlet.test" version="1.0.0">
  <preference name="MarletWebViewEngine" value="SimWebViewEngine"/>
  {}
</widget>
)",
                                                      body));
    }
    void writeInfoPlist(std::string_view dictBody) {
        sim.writeBundleFile("Info.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>{}</dict></plist>
)",
                                                      dictBody));
        // Has the simulated device read the bundle again, so that the new Info.plist takes effect.
        sim.reloadBundle();
    }

    // Makes the controller and loads its view (viewDidLoad).
    std::shared_ptr<MLTViewController> start() {
        // The new controller is made before the assignment lets go of the old one. A test that
        // starts several in turn resets the member first, so that two do not overlap.
        controller = MLTViewController::init(sim.platform());
        controller->view();
        return controller;
    }
    // Needs a controller with an engine: the pointer is dereferenced unchecked, and an engine of
    // another class makes the cast throw.
    SimWebViewEngine& engine() {
        return dynamic_cast<SimWebViewEngine&>(*controller->webViewEngine());
    }
    std::string www(std::string_view file) const {
        return Url::fileUrl((sim.folders().bundle / "www" / file).string()).absoluteString();
    }

    // Members are destroyed in reverse order: the controller goes first, while the platform is
    // still there, and the log goes last.
    LogCapture log;
    SimPlatform sim;
    std::shared_ptr<MLTViewController> controller;
};

}  // namespace marlet::testing
