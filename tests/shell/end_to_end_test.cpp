// One command's whole road on the simulated device: the page's batch, the plugin, the callback
// statement, the page's answer with more commands, and results from the background.
#include <thread>

#include "bridge/command_queue.h"
#include "controller_fixture.h"
#include "shell/main_app_delegate.h"

namespace marlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string callback(std::string_view id, std::string_view json) {
    return fmt::format("marlet.require('marlet/exec').nativeCallback('{}',1,{},0, 0)", id, json);
}

TEST_F(ControllerTest, ACommandTravelsFromThePageToAPluginAndBack) {
    writeConfig(
        R"(<feature name="Probe"><param name="ios-package" value="ShellProbe"/></feature>)");
    auto delegate = std::make_shared<AppDelegate>(sim.platform());
    ASSERT_TRUE(sim.launch(delegate));
    controller = delegate->viewController();
    sim.mainLoop().runPending();
    engine().clearRecords();

    // The page answers the first callback with two more queued commands, one of them answered
    // from the background queue.
    engine().setResponder([](const std::string& script) {
        SimWebViewEngine::Answer answer;
        if (script.find("nativeCallback('first'") != std::string::npos) {
            answer.result = Value(
                R"([["second","Probe","echo",[{"n":2}]],["third","Probe","echoLater",["bg"]]])");
        }
        return answer;
    });
    sim.backgroundQueue().setHeld(true);

    auto queue = controller->commandQueue();
    queue->enqueueCommandBatch(R"([["first","probe","echo",["hello"]]])");
    queue->executePending();
    // Inside the run: the result is evaluated at once.
    EXPECT_THAT(engine().evaluatedScripts(), ElementsAre(callback("first", R"("hello")")));

    // The page's answer arrives in a later turn and its commands run then.
    sim.mainLoop().runPending();
    EXPECT_THAT(engine().evaluatedScripts(),
                ElementsAre(callback("first", R"("hello")"), callback("second", R"({"n":2})")));

    // The background work answers off the main thread; the page hears it on the main thread.
    EXPECT_EQ(sim.backgroundQueue().runHeld(), 1u);
    EXPECT_EQ(engine().evaluatedScripts().size(), 2u);
    sim.mainLoop().runPending();
    EXPECT_EQ(engine().evaluatedScripts().back(), callback("third", R"("bg")"));
    EXPECT_EQ(engine().offMainThreadEvaluations(), 0u);
    EXPECT_THAT(log.lines(), ::testing::Not(::testing::Contains(::testing::HasSubstr("ERROR"))));
}

}  // namespace
}  // namespace marlet::testing
