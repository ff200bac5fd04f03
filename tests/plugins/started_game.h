#pragma once

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/main_app_delegate.h"
#include "shell/view_controller.h"

namespace marlet::testing {

// A game launched on the simulated device as the platform launches it: Info.plist (with the
// given entries), config.xml (the sim engine plus the given elements) and www/index.html; the
// window shows the controller's view, whose start-up plugins are made.
class StartedGame {
  public:
    // The preparation runs on the device before the launch.
    StartedGame(std::string_view configElements, std::string_view infoEntries = {},
                const std::function<void(SimPlatform&)>& prepare = {}) {
        if (prepare) {
            prepare(sim);
        }
        sim.writeBundleFile("Info.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.marlet.screens</string>{}
</dict></plist>
)",
                                                      infoEntries));
        sim.reloadBundle();
        sim.writeBundleFile("www/index.html", "<html></html>");
        sim.writeBundleFile("config.xml", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="org.marlet.screens" version="1.0.0">
  <preference name="MarletWebViewEngine" value="SimWebViewEngine"/>
  {}
</widget>
)",
                                                      configElements));
        delegate = std::make_shared<AppDelegate>(sim.platform());
        sim.launch(delegate);
    }

    const std::shared_ptr<MLTViewController>& controller() const {
        return delegate->viewController();
    }
    SimWebViewEngine& engine() const {
        return dynamic_cast<SimWebViewEngine&>(*controller()->webViewEngine());
    }
    template <typename P>
    std::shared_ptr<P> plugin(std::string_view feature) const {
        return std::dynamic_pointer_cast<P>(controller()->getCommandInstance(feature));
    }

    // Calls the plugin's action as the page does, with the callback "<feature>1".
    void call(MLTPlugin& plugin, std::string_view action, List arguments = {}) {
        const std::string feature = plugin.className();
        plugin.callAction(action, MLTInvokedUrlCommand(std::move(arguments), feature + "1", feature,
                                                       std::string(action)));
    }

    // What the page was sent since the last call, each as "<callback id>,<status>,<message
    // JSON>,<keep callback>" (the page's nativeCallback arguments).
    std::vector<std::string> takeResults() {
        sim.mainLoop().runPending();
        constexpr std::string_view prefix = "marlet.require('marlet/exec').nativeCallback(";
        std::vector<std::string> results;
        for (const std::string& statement : engine().evaluatedScripts()) {
            if (statement.starts_with(prefix) && statement.ends_with(", 0)")) {
                results.push_back(
                    statement.substr(prefix.size(), statement.size() - prefix.size() - 4));
            }
        }
        engine().clearRecords();
        return results;
    }

    SimPlatform sim;
    std::shared_ptr<AppDelegate> delegate;
};

// A feature element for the plugin class, made at start-up when onload.
inline std::string feature(std::string_view name, std::string_view className, bool onload) {
    return fmt::format(R"(<feature name="{}"><param name="ios-package" value="{}"/>{}</feature>)",
                       name, className, onload ? R"(<param name="onload" value="true"/>)" : "");
}

inline std::string preference(std::string_view name, std::string_view value) {
    return fmt::format(R"(<preference name="{}" value="{}"/>)", name, value);
}

}  // namespace marlet::testing
