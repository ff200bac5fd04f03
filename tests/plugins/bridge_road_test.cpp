// The device and review plugins reached as the page reaches them: named in config.xml, made by
// class name on first use, answering through the command delegate into the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/command_queue.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/view_controller.h"

namespace marlet {
namespace {

// Follows two commands from the page's queue to the plugins and back. Device answers with a
// script, while the review plugin is seen only by its effect on the simulated store.
TEST(PluginsThroughTheBridgeTest, AnswerTheirFeaturesCommandsFromThePage) {
    SimPlatform sim;
    sim.device().setMachineName("iPhone10,4");
    sim.device().setIdentifierForVendor("0B5C5B5E-4C4B-4E4D-9C3B-2E4C1A5D6F70");
    // A feature's name is what the page calls and its ios-package value is the class to make, so
    // "Device" in the batch reaches MLTDevice.
    sim.writeBundleFile(
        "config.xml",
        "<widget><content src=\"index.html\"/>"
        "<preference name=\"MarletWebViewEngine\" value=\"SimWebViewEngine\"/>"
        "<feature name=\"Device\"><param name=\"ios-package\" value=\"MLTDevice\"/></feature>"
        "<feature name=\"InAppRatingsReview\">"
        "<param name=\"ios-package\" value=\"InAppRatingsReview\"/></feature></widget>");
    sim.writeBundleFile("www/index.html", "<html></html>");
    auto controller = MLTViewController::init(sim.platform());
    controller->view();
    auto engine = std::dynamic_pointer_cast<SimWebViewEngine>(controller->webViewEngine());
    ASSERT_TRUE(engine);
    // Drops what was recorded while the view was set up, so that the count below covers the
    // answers alone.
    engine->clearRecords();

    // An entry holds the callback id, the feature name, the action and the arguments. The two raw
    // strings join into one JSON array.
    controller->commandQueue()->enqueueCommandBatch(
        R"([["Device1","Device","getDeviceInfo",[]],)"
        R"(["InAppRatingsReview2","InAppRatingsReview","requestReview",[]]])");
    controller->commandQueue()->executePending();
    sim.mainLoop().runPending();

    ASSERT_EQ(engine->evaluatedScripts().size(), 1u) << "the review sends no result";
    // The script carries the callback id, the Ok status as 1 and the properties as JSON. The
    // version was not set above, so 12.4 is the simulated device's default.
    EXPECT_EQ(engine->evaluatedScripts()[0],
              "marlet.require('marlet/exec').nativeCallback('Device1',1,"
              "{\"manufacturer\":\"Apple\",\"model\":\"iPhone10,4\",\"platform\":\"iOS\","
              "\"version\":\"12.4\",\"uuid\":\"0B5C5B5E-4C4B-4E4D-9C3B-2E4C1A5D6F70\","
              "\"marlet\":\"4.5.3\",\"isVirtual\":false},0, 0)");
    // With no script to look at, this counter is the proof that the second command ran.
    EXPECT_EQ(sim.storeReview().requests(), 1);
}

}  // namespace
}  // namespace marlet
