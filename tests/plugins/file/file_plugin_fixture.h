#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_queue.h"
#include "foundation/base64.h"
#include "foundation/json.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/view_controller.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace marlet::testing {

// The file plugin as the page reaches it: named "File" in config.xml, called through the
// command queue, answering into the (simulated) page. Background work is held and run when a
// call has been made, so each call's answer has arrived when call() returns.
class FilePluginTest : public ::testing::Test {
  protected:
    void SetUp() override { sim.writeBundleFile("www/index.html", "<html></html>"); }

    // Starts the application with the preferences given as <preference> elements.
    void start(std::string_view preferences = "") {
        sim.writeBundleFile("config.xml", fmt::format(R"(<widget id="org.marlet.files">
  <content src="index.html"/>
  <preference name="MarletWebViewEngine" value="SimWebViewEngine"/>
  {}
  <feature name="File"><param name="ios-package" value="MLTFile"/></feature>
</widget>)",
                                                      preferences));
        controller = MLTViewController::init(sim.platform());
        controller->view();
        sim.backgroundQueue().setHeld(true);
    }
    SimWebViewEngine& engine() {
        return dynamic_cast<SimWebViewEngine&>(*controller->webViewEngine());
    }

    // Runs the page's command and answers "status:message JSON" ("(no answer)" when none).
    std::string call(std::string_view action, const List& arguments = {}) {
        return callJson(action, *writeJson(Value(arguments)));
    }
    // The same with the arguments written as JSON.
    std::string callJson(std::string_view action, std::string_view arguments) {
        const std::string callbackId = "File" + std::to_string(++calls);
        return send(fmt::format("[\"{}\",\"File\",\"{}\",{}]", callbackId, action, arguments),
                    callbackId);
    }
    // The page's binary wrapper of the bytes.
    static Value arrayBuffer(std::string_view bytes) {
        return Value(Dictionary{
            {"MLTType", Value("ArrayBuffer")},
            {"data", Value(base64Encode(std::span(
                         reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))}});
    }
    std::string persistent(std::string_view path) const {
        return "mltfile://localhost/persistent" + std::string(path);
    }
    std::filesystem::path documents() const { return sim.folders().documents; }

    LogCapture log;
    SimPlatform sim;
    std::shared_ptr<MLTViewController> controller;

  private:
    std::string send(const std::string& message, const std::string& callbackId) {
        engine().clearRecords();
        controller->commandQueue()->enqueueCommandBatch("[" + message + "]");
        controller->commandQueue()->executePending();
        while (sim.backgroundQueue().runHeld() > 0 || sim.mainLoop().runPending() > 0) {
        }
        // nativeCallback('ID',STATUS,MESSAGE,KEEP, 0)
        const std::string opening = "nativeCallback('" + callbackId + "',";
        for (const std::string& statement : engine().evaluatedScripts()) {
            const std::size_t at = statement.find(opening);
            if (at == std::string::npos || statement.size() < at + opening.size() + 6) {
                continue;
            }
            const std::size_t status = at + opening.size();
            const std::size_t comma = statement.find(',', status);
            const std::size_t end = statement.size() - std::string_view(",0, 0)").size();
            return statement.substr(status, comma - status) + ":" +
                   statement.substr(comma + 1, end - comma - 1);
        }
        return "(no answer)";
    }

    int calls = 0;
};

}  // namespace marlet::testing
