#pragma once

#include <fmt/format.h>

#include <memory>
#include <string_view>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view.h"
#include "shell/view_controller.h"
#include "webview/wk_web_view_engine.h"

namespace marlet::testing {

// A game started on the simulated device with the modern engine: an Info.plist with a display
// name, www/index.html, config.xml naming the engine plus the given elements, and the
// controller's view loaded (engine, web view, start-up plugins, start page).
class WKApp {
  public:
    static constexpr char kDisplayName[] = "Lanes";

    explicit WKApp(std::string_view configElements = {}, std::string_view systemVersion = "12.4") {
        sim.device().setSystemVersion(std::string(systemVersion));
        sim.writeBundleFile("Info.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.marlet.lanes</string>
<key>CFBundleDisplayName</key><string>{}</string>
<key>CFBundleShortVersionString</key><string>1.0</string>
</dict></plist>
)",
                                                      kDisplayName));
        sim.reloadBundle();
        sim.writeBundleFile("www/index.html", "<html><title>Lanes</title></html>");
        sim.writeBundleFile("config.xml", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="org.marlet.lanes" version="1.0.0">
  <content src="index.html"/>
  <preference name="MarletWebViewEngine" value="MLTWKWebViewEngine"/>
  {}
</widget>
)",
                                                      configElements));
    }

    // Separate from construction, so a test may add bundle files first.
    WKApp& start() {
        controller = MLTViewController::init(sim.platform());
        controller->view();
        return *this;
    }

    MLTWKWebViewEngine& engine() const {
        return dynamic_cast<MLTWKWebViewEngine&>(*controller->webViewEngine());
    }
    SimWebView& webView() const { return dynamic_cast<SimWebView&>(*engine().webView()); }
    std::string origin() const { return engine().localServerOrigin(); }

    SimPlatform sim;
    std::shared_ptr<MLTViewController> controller;
};

}  // namespace marlet::testing
