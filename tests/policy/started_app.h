#pragma once

#include <fmt/format.h>

#include <memory>
#include <string_view>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/view_controller.h"

namespace marlet::testing {

// A game started on the simulated device: config.xml (the sim engine plus the given
// elements) and www/index.html, the controller's view loaded and its start-up plugins made.
class StartedApp {
  public:
    explicit StartedApp(std::string_view configElements) {
        sim.writeBundleFile("www/index.html", "<html></html>");
        sim.writeBundleFile("config.xml", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="org.marlet.policy" version="1.0.0">
  <preference name="MarletWebViewEngine" value="SimWebViewEngine"/>
  {}
</widget>
)",
                                                      configElements));
        controller = MLTViewController::init(sim.platform());
        controller->view();
    }

    SimWebViewEngine& engine() const {
        return dynamic_cast<SimWebViewEngine&>(*controller->webViewEngine());
    }

    SimPlatform sim;
    std::shared_ptr<MLTViewController> controller;
};

// A feature element that makes the plugin class at start-up.
inline std::string startupFeature(std::string_view name, std::string_view className) {
    return fmt::format(R"(<feature name="{}"><param name="ios-package" value="{}"/>)"
                       R"(<param name="onload" value="true"/></feature>)",
                       name, className);
}

}  // namespace marlet::testing
