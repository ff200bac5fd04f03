/*
 * Exercises bridge plugins against a simulated platform, along with the registry that makes
 * plugins and engines by class name. The plugin tests share the fixture's platform, host and echo
 * plugin: a test posts a notification or runs a batch of page commands, then reads what the plugin
 * recorded or which scripts were evaluated for the page. Where threads matter, the test holds the
 * background queue and drives the main loop by hand, so that every hop of a result can be checked
 * separately.
 */
#include "bridge/plugin.h"

#include <gtest/gtest.h>

#include <atomic>

#include "bridge/class_registry.h"
#include "bridge/framework_notifications.h"
#include "bridge/logger.h"
#include "bridge_host_fixture.h"
#include "platform/application_notifications.h"

namespace marlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using PluginTest = BridgeTest;

TEST_F(PluginTest, ResetComesOnlyFromItsOwnEnginesWebView) {
    auto other = SimWebViewEngine::initWithFrame(sim.platform(), Rect{});
    // This second engine shares the platform with the host's engine, so a plugin that listened
    // without checking the sender would count its page load too. The counter has to stay at 0 here
    // and reach 1 with the host engine's load.
    other->startPageLoad();
    EXPECT_EQ(echo->resets, 0);
    host->engine->startPageLoad();
    EXPECT_EQ(echo->resets, 1);
}

TEST_F(PluginTest, HearsOpenedUrlsAndLifeCycleNotifications) {
    struct Counting : EchoPlugin {
        using EchoPlugin::EchoPlugin;
        int terminated = 0;
        int warnings = 0;
        int annotated = 0;
        void onAppTerminate() override { ++terminated; }
        void onMemoryWarning() override { ++warnings; }
        void handleOpenURLWithApplicationSourceAndAnnotation(const Notification&) override {
            ++annotated;
        }
    };
    // The plugin is not put into host->plugins, so the pointer held here is the one that the later
    // reset() lets go.
    auto plugin = std::make_shared<Counting>(sim.platform(), host->engine);
    sim.notificationCenter().post(MLTPluginHandleOpenURLNotification, nullptr,
                                  Value("game://level/2"));
    // This notification goes to the override that counts in annotated. That openedURLs still holds
    // one entry afterwards shows it is not also handled as a plain opened URL.
    sim.notificationCenter().post(MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification);
    sim.terminate();
    sim.notificationCenter().post(UIApplicationDidReceiveMemoryWarningNotification);

    ASSERT_EQ(plugin->openedURLs.size(), 1u);
    EXPECT_EQ(plugin->openedURLs[0].userInfo, Value("game://level/2"));
    EXPECT_EQ(plugin->annotated, 1);
    EXPECT_EQ(plugin->terminated, 1);
    EXPECT_EQ(plugin->warnings, 1);

    // Gone plugins hear nothing (no crash either).
    plugin.reset();
    // Nothing is asserted after this: an observer that outlived its plugin would show up as a call
    // into a destroyed object.
    sim.terminate();
}

TEST_F(PluginTest, ActionTablesAndClassNames) {
    EXPECT_TRUE(echo->hasAction("echo"));
    // Lookup takes the bare action name, so a trailing colon makes it a different, unknown one.
    EXPECT_FALSE(echo->hasAction("echo:"));
    EXPECT_FALSE(echo->hasAction("onReset"));
    EXPECT_EQ(echo->className(), "EchoPlugin");

    // The empty braces stand for no engine; the class name and the action table do not depend on
    // one.
    MLTLogger logger(sim.platform(), {});
    EXPECT_EQ(logger.className(), "MLTLogger");
    EXPECT_TRUE(logger.hasAction("logLevel"));
    EXPECT_FALSE(logger.hasAction("echo"));
}

TEST_F(PluginTest, WebViewFollowsTheEngine) {
    EXPECT_EQ(echo->webView(), host->engine->engineWebView());
    MLTLogger orphan(sim.platform(), {});
    EXPECT_EQ(orphan.webView(), nullptr);
}

TEST_F(PluginTest, DisposeDropsControllerAndDelegate) {
    echo->dispose();
    EXPECT_EQ(echo->commandDelegate(), nullptr);
    EXPECT_EQ(echo->viewController(), nullptr);
}

TEST_F(PluginTest, BackgroundWorkRunsOffTheMainThreadAndAnswersOnIt) {
    // Holding the queue keeps the plugin's job from starting, so the first check shows that the
    // command itself answers nothing straight away.
    sim.backgroundQueue().setHeld(true);
    run(R"([["bg","Echo","later",["one","two"]]])");
    EXPECT_THAT(evaluated(), IsEmpty());

    sim.backgroundQueue().runHeld();
    // The job has run by now, but its results still wait for a turn of the main loop.
    EXPECT_THAT(evaluated(), IsEmpty());
    sim.mainLoop().runPending();
    EXPECT_THAT(evaluated(), ElementsAre(callback("bg", 1, R"("one")", true),
                                         callback("bg", 1, R"("two")", true)));
}

TEST_F(PluginTest, BackgroundWorkOfAGonePluginDoesNotRun) {
    sim.backgroundQueue().setHeld(true);
    std::atomic<int> ran = 0;
    echo->runInBackground([&ran] { ++ran; });
    // Both the host's table and the fixture's pointer have to let go; with either left, the plugin
    // would still be alive and its job would be expected to run.
    host->plugins.clear();
    echo.reset();
    sim.backgroundQueue().runHeld();
    EXPECT_EQ(ran, 0);
}

TEST_F(PluginTest, LoggerWritesThePagesLines) {
    // The key is lower case while the commands name "Logger", so the test also relies on the
    // lookup bridging that difference.
    host->plugins["logger"] = std::make_shared<MLTLogger>(sim.platform(), host->engine);
    run(R"([["INVALID","Logger","logLevel",["LOG","hello"]],)"
        R"(["INVALID","Logger","logLevel",["WARN","hello"]],)"
        R"(["INVALID","Logger","logLevel",["ERROR"]]])");
    // LOG lines are written bare, other levels put their name in front, and a missing message is
    // written as (null).
    EXPECT_THAT(log.lines(), ElementsAre("hello", "WARN: hello", "ERROR: (null)"));
    EXPECT_THAT(evaluated(), IsEmpty());
}

TEST(ClassRegistryTest, MakesRegisteredClassesByName) {
    SimPlatform sim;
    EXPECT_TRUE(MLTClassRegistry::classExists("MLTLogger"));
    EXPECT_TRUE(MLTClassRegistry::classExists("SimWebViewEngine"));
    EXPECT_FALSE(MLTClassRegistry::classExists("MLTNothing"));

    auto logger = MLTClassRegistry::makePlugin("MLTLogger", sim.platform(), {});
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->className(), "MLTLogger");
    EXPECT_NE(MLTClassRegistry::makeEngine("SimWebViewEngine", sim.platform(), Rect{}), nullptr);

    // Each kind is made only by its own factory.
    EXPECT_EQ(MLTClassRegistry::makeEngine("MLTLogger", sim.platform(), Rect{}), nullptr);
    EXPECT_EQ(MLTClassRegistry::makePlugin("SimWebViewEngine", sim.platform(), {}), nullptr);
    EXPECT_EQ(MLTClassRegistry::makePlugin("MLTNothing", sim.platform(), {}), nullptr);

    // A name is taken once.
    EXPECT_FALSE(MLTClassRegistry::registerPluginClass(
        "MLTLogger", [](const Platform&, std::weak_ptr<MLTWebViewEngineProtocol>) {
            return std::shared_ptr<MLTPlugin>();
        }));
    // The refused factory would have returned null, so a logger here shows that the first
    // registration still stands.
    EXPECT_NE(MLTClassRegistry::makePlugin("MLTLogger", sim.platform(), {}), nullptr);
}

}  // namespace
}  // namespace marlet::testing
