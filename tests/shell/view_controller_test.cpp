/*
 * Starts a view controller on the simulated device and checks what it did through the simulated
 * engine, the log and the plugin registry. A typical test writes a configuration, starts the
 * controller, which loads the configuration, picks an engine, takes the user-agent lock and
 * requests the start page, and then inspects the result. Configuration, bundle files and device
 * settings therefore have to be in place before the start. Later tests send commands through the
 * queue, or destroy the controller while a plugin, the queue or background work is still held. The
 * user-agent state and the registered classes outlive a single controller, so some tests reset or
 * account for them.
 */
#include "shell/view_controller.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bridge/class_registry.h"
#include "bridge/command_queue.h"
#include "controller_fixture.h"
#include "platform/view.h"
#include "shell/configuration_error.h"
#include "webview/user_agent_util.h"

namespace marlet::testing {

// Makes the class available under its own name, which is what the ios-package params in these
// tests refer to.
MARLET_REGISTER_PLUGIN(ShellProbe);

// A plugin whose first instance throws from its set-up, as a plugin that cannot reach its
// device would.
class SetUpFailsOnce : public ShellProbe {
  public:
    using ShellProbe::ShellProbe;
    // The count goes up before the throw, so the first call sees 0 and fails while the next sees 1
    // and goes on to the normal set-up.
    void pluginInitialize() override {
        if (made++ == 0) {
            throw std::runtime_error("no device yet");
        }
        ShellProbe::pluginInitialize();
    }
    // Shared by all instances and not reset, so within one process just the first set-up fails.
    // Another test that used this class would change which instance that is.
    static inline int made = 0;
};
MARLET_REGISTER_PLUGIN(SetUpFailsOnce);

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ControllerTest, StartsTheGameFromIndexHtml) {
    writeConfig(R"(<preference name="BackgroundColor" value="#FF0000"/>)");
    start();

    ASSERT_EQ(engine().loadedRequests().size(), 1u);
    const UrlRequest& request = engine().loadedRequests()[0];
    EXPECT_EQ(request.url.absoluteString(), www("index.html"));
    EXPECT_EQ(request.cachePolicy, UrlRequest::CachePolicy::UseProtocolCachePolicy);
    EXPECT_EQ(request.timeoutInterval, UrlRequest::Seconds(20));

    EXPECT_EQ(controller->wwwFolderName(), "www");
    EXPECT_EQ(controller->startPage(), "index.html");
    EXPECT_EQ(controller->settings().at("backupwebstorage"), "cloud");

    // The engine's view fills the controller's view, behind everything, with the colour.
    auto webView = controller->webView();
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(controller->view()->subviews().front(), webView);
    EXPECT_EQ(webView->autoresizingMask(), 18u);
    EXPECT_EQ(webView->backgroundColor(), (Color{1, 0, 0, 1}));

    // The controller holds the user-agent lock and has set the user agent under it.
    EXPECT_EQ(controller->userAgentLockToken(), 1);
    EXPECT_EQ(sim.legacyWebView().registeredUserAgent(), controller->userAgent());
}

// Walks through how a start page becomes a request: a bundled file, a full URL taken as it stands,
// and a missing file that ends at ErrorUrl or, without one, in a plain HTML message.
TEST_F(ControllerTest, StartPages) {
    struct Case {
        const char* content;    // the content element's src, or none
        const char* errorUrl;   // ErrorUrl, or none
        std::string requested;  // the URL loaded, or "" when HTML is loaded
        std::string html;       // the HTML loaded, or ""
    };
    // These two files must exist because bundled pages are checked before they are loaded.
    // "missing.html" is deliberately not written.
    sim.writeBundleFile("www/levels/one.html", "");
    sim.writeBundleFile("www/error.html", "");
    const std::string missing = "ERROR: Start Page at 'www/missing.html' was not found.";
    // Query and fragment take no part in the file check: "index.html?level=1#top" is found as
    // index.html and requested with both still attached. On the error page the message travels in
    // the error query parameter, with its spaces encoded as %20.
    const Case cases[] = {
        {"index.html?level=1#top", nullptr, www("index.html") + "?level=1#top", ""},
        {"levels/one.html", nullptr, www("levels/one.html"), ""},
        {"https://example.com/game?x=1", nullptr, "https://example.com/game?x=1", ""},
        {"missing.html", nullptr, "", "<html><body> " + missing + " </body></html>"},
        {"missing.html", "error.html",
         www("error.html") +
             "?error=ERROR:%20Start%20Page%20at%20'www/missing.html'%20was%20not%20found.",
         ""},
        {"missing.html", "https://example.com/oops",
         "https://example.com/oops?error=ERROR:%20Start%20Page%20at%20'www/"
         "missing.html'%20was%20not%20found.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string body = fmt::format(R"(<content src="{}"/>)", c.content);
        if (c.errorUrl) {
            body += fmt::format(R"(<preference name="ErrorUrl" value="{}"/>)", c.errorUrl);
        }
        writeConfig(body);
        log.clear();
        // Every round builds a new controller, so the lock state is put back to its initial value
        // first.
        sim.userAgentState() = UserAgentState{};
        start();

        if (c.requested.empty()) {
            EXPECT_THAT(engine().loadedRequests(), IsEmpty());
            ASSERT_EQ(engine().loadedHTMLStrings().size(), 1u);
            EXPECT_EQ(engine().loadedHTMLStrings()[0].html, c.html);
            // The error text is loaded without a base URL, so relative links in it would have
            // nothing to resolve against.
            EXPECT_EQ(engine().loadedHTMLStrings()[0].baseURL, std::nullopt);
        } else {
            ASSERT_EQ(engine().loadedRequests().size(), 1u);
            EXPECT_EQ(engine().loadedRequests()[0].url.absoluteString(), c.requested);
        }
        if (std::string_view(c.content) == "missing.html") {
            EXPECT_THAT(log.lines(), Contains(missing));
        }
        controller.reset();
    }
}

TEST_F(ControllerTest, AFolderUrlIsUsedWithoutAFileCheck) {
    controller = MLTViewController::init(sim.platform());
    controller->setWwwFolderName("https://cdn.example.com/game");
    controller->setStartPage("start.html");
    // Asking for the view is what triggers loading, so the folder and the start page have to be
    // set before this call.
    controller->view();
    EXPECT_EQ(engine().loadedRequests().at(0).url.absoluteString(),
              "https://cdn.example.com/game/start.html");
}

// A resource bundle named by a relative folder name is the one inside the application, wherever
// the process runs; it needs no Info.plist and is made once.
TEST_F(ControllerTest, AResourceBundleFolderIsFoundInsideTheApplication) {
    sim.writeBundleFile("levels.bundle/start.html", "");
    controller = MLTViewController::init(sim.platform());
    controller->setWwwFolderName("levels.bundle");
    controller->setStartPage("start.html");
    // Cleared after construction, so the check at the end sees just the lines logged while the
    // page was being located and by the later appUrl call.
    log.clear();
    controller->view();

    const std::string expected =
        Url::fileUrl((sim.folders().bundle / "levels.bundle" / "start.html").string())
            .absoluteString();
    ASSERT_EQ(engine().loadedRequests().size(), 1u);
    EXPECT_EQ(engine().loadedRequests()[0].url.absoluteString(), expected);
    EXPECT_EQ(controller->appUrl()->absoluteString(), expected);
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Info.plist"), std::string::npos) << line;
    }
}

// Another holder takes token 1 first. The controller can build its view but must not load a page
// until the lock comes free and its user agent can be set.
TEST_F(ControllerTest, WaitsForTheUserAgentLock) {
    std::int64_t other = 0;
    MLTUserAgentUtil::acquireLock(sim.platform(), [&other](std::int64_t token) { other = token; });
    writeConfig(R"(<preference name="BackgroundColor" value="#000"/>)");
    start();

    EXPECT_THAT(engine().loadedRequests(), IsEmpty());
    // The colour does not wait for the lock.
    EXPECT_EQ(controller->webView()->backgroundColor(), (Color{0, 0, 0, 1}));

    // Releasing hands the lock straight to the waiting controller: the request has been made by
    // the time this call returns, and the controller holds the next token, 2.
    MLTUserAgentUtil::releaseLock(sim.platform(), &other);
    EXPECT_EQ(engine().loadedRequests().size(), 1u);
    EXPECT_EQ(controller->userAgentLockToken(), 2);

    // The controller gives the lock back when it goes.
    controller.reset();
    // Zero means that nobody holds the lock. If the controller kept it, the next one to ask would
    // wait without end.
    EXPECT_EQ(sim.userAgentState().currentLockToken, 0);
}

// Engine classes for the choice below.
struct EngineClasses {
    // Registers two engines that cannot serve: one is created but declines requests, the other's
    // factory returns null. Registration happens in the constructor so that the namespace-scope
    // object below runs it before the tests start.
    EngineClasses() {
        MLTClassRegistry::registerEngineClass(
            "RefusingEngine", [](const Platform& platform, const Rect& frame) {
                auto engine = SimWebViewEngine::initWithFrame(platform, frame);
                engine->setCanLoadRequests(false);
                return std::shared_ptr<MLTWebViewEngineProtocol>(engine);
            });
        MLTClassRegistry::registerEngineClass(
            "UnavailableEngine", [](const Platform&, const Rect&) {
                return std::shared_ptr<MLTWebViewEngineProtocol>();
            });
    }
};
const EngineClasses engineClasses;

// Four ways for the requested engine to fail: an unregistered name, an engine that declines the
// request, a factory that yields nothing, and a class that is a plugin but no engine.
TEST_F(ControllerTest, ChoosesTheEngine) {
    struct Case {
        const char* requested;
        const char* registeredAs;
    };
    // Each falls back to the default engine, registered under the requested name.
    const Case cases[] = {
        {"NoSuchEngine", "NoSuchEngine"},
        {"RefusingEngine", "RefusingEngine"},
        {"UnavailableEngine", "UnavailableEngine"},
        {"ShellProbe", "ShellProbe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // Both preferences are given because the fallback goes to the engine named by
        // MarletDefaultWebViewEngine.
        sim.writeBundleFile("config.xml", fmt::format(R"(<widget>
  <preference name="MarletDefaultWebViewEngine" value="SimWebViewEngine"/>
  <preference name="MarletWebViewEngine" value="{}"/>
</widget>)",
                                                      c.requested));
        sim.userAgentState() = UserAgentState{};
        start();
        ASSERT_NE(dynamic_cast<SimWebViewEngine*>(controller->webViewEngine().get()), nullptr);
        // The cast above cannot tell the fallback from RefusingEngine, which is a SimWebViewEngine
        // too. Accepting the request is what proves that the refusing instance was replaced.
        EXPECT_TRUE(engine().canLoadRequest(engine().loadedRequests().at(0)));
        EXPECT_EQ(controller->pluginObjects().at(c.registeredAs),
                  std::dynamic_pointer_cast<MLTPlugin>(controller->webViewEngine()));
        controller.reset();
    }
}

// When the default cannot be found either, start-up still returns normally and leaves both
// pointers null, so code that uses the engine has to allow for that.
TEST_F(ControllerTest, WithoutAnyEngineThereIsNoWebView) {
    sim.writeBundleFile("config.xml", R"(<widget>
  <preference name="MarletDefaultWebViewEngine" value="NoSuchEngine"/>
</widget>)");
    start();
    EXPECT_EQ(controller->webViewEngine(), nullptr);
    EXPECT_EQ(controller->webView(), nullptr);
}

// A feature marked onload has its plugin made during start-up, and by the time the plugin
// initializes it can already reach the controller and the engine. Lazy has no onload param, so its
// class is not instantiated.
TEST_F(ControllerTest, StartsLaunchPluginsAfterTheEngine) {
    writeConfig(R"(
  <feature name="Probe"><param name="ios-package" value="ShellProbe"/><param name="onload" value="true"/></feature>
  <feature name="Lazy"><param name="ios-package" value="MLTLogger"/></feature>)");
    start();

    ASSERT_TRUE(controller->pluginObjects().contains("ShellProbe"));
    EXPECT_FALSE(controller->pluginObjects().contains("MLTLogger"));
    auto probe =
        std::dynamic_pointer_cast<ShellProbe>(controller->pluginObjects().at("ShellProbe"));
    EXPECT_EQ(probe->initialized, 1);
    EXPECT_TRUE(probe->hadControllerAtInitialize);
    EXPECT_EQ(probe->webViewEngine(), controller->webViewEngine());
}

TEST_F(ControllerTest, LocalBackupStartsTheStoragePlugin) {
    writeConfig(R"(<preference name="BackupWebStorage" value="local"/>
  <feature name="LocalStorage"><param name="ios-package" value="ShellProbe"/></feature>)");
    start();
    EXPECT_EQ(controller->settings().at("backupwebstorage"), "local");
    // The feature has no onload param: the "local" backup setting alone puts it on the start-up
    // list.
    EXPECT_THAT(controller->startupPluginNames(), ElementsAre("localstorage"));
    EXPECT_TRUE(controller->pluginObjects().contains("ShellProbe"));
}

TEST_F(ControllerTest, FindsPluginsByFeatureName) {
    writeConfig(R"(
  <feature name="Probe"><param name="ios-package" value="ShellProbe"/></feature>
  <feature name="ProbeAgain"><param name="ios-package" value="ShellProbe"/></feature>
  <feature name="Ghost"><param name="ios-package" value="MLTGhost"/></feature>)");
    start();
    log.clear();

    auto probe = controller->getCommandInstance("PROBE");
    ASSERT_NE(probe, nullptr);
    // Plugins are kept per class, not per feature: both names map to ShellProbe, so they share one
    // instance, which has been initialized once.
    EXPECT_EQ(controller->getCommandInstance("probeagain"), probe);
    EXPECT_EQ(std::dynamic_pointer_cast<ShellProbe>(probe)->initialized, 1);

    // A name absent from the configuration returns null silently, whereas a configured name whose
    // class does not exist is logged. The failure is not remembered, so asking twice logs twice.
    EXPECT_EQ(controller->getCommandInstance("Unknown"), nullptr);
    EXPECT_THAT(log.lines(), IsEmpty());
    EXPECT_EQ(controller->getCommandInstance("GHOST"), nullptr);
    EXPECT_EQ(controller->getCommandInstance("GHOST"), nullptr);
    EXPECT_THAT(log.lines(),
                ElementsAre("MLTPlugin class MLTGhost (pluginName: GHOST) does not exist.",
                            "MLTPlugin class MLTGhost (pluginName: GHOST) does not exist."));
}

// Registering by plugin name adds the lower-cased name to the map and files the object under its
// real class, so a later lookup returns this same object without initializing it again.
// Registering by class name files it under the given text, "Other", even though the object is a
// ShellProbe.
TEST_F(ControllerTest, RegistersPluginsMadeByHand) {
    start();
    auto probe = std::make_shared<ShellProbe>(sim.platform(), controller->webViewEngine());
    controller->registerPluginWithPluginName(probe, "HandMade");
    EXPECT_EQ(controller->pluginsMap().at("handmade"), "ShellProbe");
    EXPECT_EQ(controller->getCommandInstance("HandMade"), probe);
    EXPECT_EQ(probe->initialized, 1);

    auto other = std::make_shared<ShellProbe>(sim.platform(), controller->webViewEngine());
    controller->registerPluginWithClassName(other, "Other");
    EXPECT_EQ(controller->pluginObjects().at("Other"), other);
    EXPECT_EQ(other->viewController(), controller);
}

TEST(ColorFromColorStringTest, ReadsTheAcceptedForms) {
    struct Case {
        std::optional<std::string> text;
        std::optional<Color> color;
    };
    // With eight digits the first two are alpha: "#80FF0000" is red at 0x80, or 128/255. In the
    // three-digit form each digit is doubled, so F becomes FF and gives 1. A "#" or "0x" prefix is
    // required, other digit counts such as 5 or 7 are rejected, and leading spaces are not
    // trimmed.
    const Case cases[] = {
        {"#FFF", Color{1, 1, 1, 1}},
        {"#000000", Color{0, 0, 0, 1}},
        {"#80FF0000", Color{1, 0, 0, 128 / 255.0}},
        {"0x00FF00", Color{0, 1, 0, 1}},
        {"#abcdef", Color{0xAB / 255.0, 0xCD / 255.0, 0xEF / 255.0, 1}},
        {"0xff0000ff", Color{0, 0, 1, 1}},
        {"red", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"FFFFFF", std::nullopt},
        {" #FFF", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(MLTViewController::colorFromColorString(c.text), c.color);
    }
}

TEST_F(ControllerTest, ComposesAndKeepsTheUserAgent) {
    writeConfig(R"(<preference name="AppendUserAgent" value="Game/2"/>)");
    controller = MLTViewController::init(sim.platform());
    controller->setBaseUserAgent("Base/1");
    controller->view();
    EXPECT_EQ(controller->userAgent(), "Base/1 Game/2");
    // The text is composed once and then kept, so a setting changed after the first use has no
    // effect. The base has to be set before the view is requested for the same reason.
    controller->settings()["appenduseragent"] = "Changed/3";
    EXPECT_EQ(controller->userAgent(), "Base/1 Game/2");
    EXPECT_EQ(sim.legacyWebView().registeredUserAgent(), "Base/1 Game/2");
}

TEST_F(ControllerTest, MemoryWarningsWaitForPendingOperations) {
    writeConfig(
        R"(<feature name="Probe"><param name="ios-package" value="ShellProbe"/></feature>)");
    start();
    auto probe = controller->getCommandInstance("Probe");

    controller->didReceiveMemoryWarning();
    EXPECT_EQ(controller->memoryWarningsHandled(), 1);

    // One plugin with unfinished work is enough to hold back the purge: the handled count stays at
    // 1 and the log names the plugin by its registry key.
    probe->setHasPendingOperation(true);
    log.clear();
    controller->didReceiveMemoryWarning();
    EXPECT_EQ(controller->memoryWarningsHandled(), 1);
    EXPECT_THAT(log.lines(), ElementsAre("Plugin 'ShellProbe' has a pending operation, memory "
                                         "purge is delayed for didReceiveMemoryWarning."));
}

TEST_F(ControllerTest, ReadsSupportedOrientations) {
    struct Case {
        const char* plist;
        std::vector<int> orientations;
        std::uint32_t mask;
    };
    // Each orientation value n contributes the bit 1 << n to the mask: {1, 4} gives 2 + 16 = 18,
    // and {1, 2, 3, 4} gives 2 + 4 + 8 + 16 = 30. A list with no recognised name, or an empty one,
    // falls back to {1}, whose mask is 2.
    const Case cases[] = {
        {"<array><string>UIInterfaceOrientationPortrait</string>"
         "<string>UIInterfaceOrientationLandscapeLeft</string></array>",
         {1, 4},
         18},
        {"<array><string>UIInterfaceOrientationSideways</string></array>", {1}, 2},
        {"<array/>", {1}, 2},
        {"<array><string>UIInterfaceOrientationPortrait</string>"
         "<string>UIInterfaceOrientationPortraitUpsideDown</string>"
         "<string>UIInterfaceOrientationLandscapeRight</string>"
         "<string>UIInterfaceOrientationLandscapeLeft</string></array>",
         {1, 2, 3, 4},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plist);
        writeInfoPlist(std::string("<key>UISupportedInterfaceOrientations</key>") + c.plist);
        auto made = MLTViewController::init(sim.platform());
        EXPECT_EQ(made->supportedOrientations(), c.orientations);
        EXPECT_EQ(made->supportedInterfaceOrientations(), c.mask);
        EXPECT_TRUE(made->shouldAutorotate());
    }
    // The property list still holds the four orientations of the last case, so the mask 1 << 3 = 8
    // shows that the setter replaces what was read.
    auto made = MLTViewController::init(sim.platform());
    made->setSupportedOrientations({3});
    EXPECT_EQ(made->supportedInterfaceOrientations(), 8u);
}

TEST_F(ControllerTest, LogsItsStartUpLines) {
    sim.device().setSystemVersion("7.1");
    // A device that gives no answer about multitasking is reported as NO. The app's own NO comes
    // from the exits-on-suspend key written next.
    sim.device().setMultitaskingSupported(std::nullopt);
    writeInfoPlist("<key>UIApplicationExitsOnSuspend</key><true/>");
    log.clear();
    MLTViewController::init(sim.platform());
    EXPECT_THAT(log.lines(),
                ElementsAre("Belvane Marlet native platform version 4.5.3 is starting.",
                            "Multi-tasking -> Device: NO, App: NO",
                            "CRITICAL: For Marlet 4.0.0 and above, you will need to upgrade to "
                            "at least iOS 8.0 or greater. Your current version of iOS is 7.1."));

    // Version 8.0 is the boundary and is accepted, so the critical line must be gone.
    sim.device().setSystemVersion("8.0");
    sim.device().setMultitaskingSupported(true);
    writeInfoPlist("");
    log.clear();
    MLTViewController::init(sim.platform());
    EXPECT_THAT(log.lines(),
                ElementsAre("Belvane Marlet native platform version 4.5.3 is starting.",
                            "Multi-tasking -> Device: YES, App: YES"));
}

// Construction succeeds without the file. The error surfaces when the view is requested, so that
// is the call a caller has to guard.
TEST_F(ControllerTest, AMissingConfigurationStopsStartUp) {
    std::filesystem::remove(sim.folders().bundle / "config.xml");
    controller = MLTViewController::init(sim.platform());
    EXPECT_THROW(controller->view(), ConfigurationError);
}

TEST_F(ControllerTest, TearDownDisposesQueueAndPlugins) {
    writeConfig(
        R"(<feature name="Probe"><param name="ios-package" value="ShellProbe"/></feature>)");
    start();
    auto probe = controller->getCommandInstance("Probe");
    auto queue = controller->commandQueue();
    // The local pointers keep the plugin and the queue alive past this point. The controller
    // therefore has to detach them itself, or they would go on referring to an object that no
    // longer exists.
    controller.reset();

    EXPECT_EQ(probe->commandDelegate(), nullptr);
    EXPECT_EQ(probe->viewController(), nullptr);
    // The queue is left without a controller: commands find no plugin.
    log.clear();
    queue->enqueueCommandBatch(R"([["a","Probe","echo",[]]])");
    queue->executePending();
    EXPECT_THAT(log.lines(),
                ElementsAre("ERROR: Plugin 'Probe' not found, or is not a MLTPlugin. Check your "
                            "plugin mapping in config.xml. It needs: <feature name=\"Probe\"><param "
                            "name=\"ios-package\" value=\"YOUR_PLUGIN_CLASS\" /></feature> (Marlet "
                            "has no plugin of that name)"));
}

// The page's command sets the plugin's making off inside the web view's signal: a set-up that
// throws is answered, and leaves nothing half made in the registry.
TEST_F(ControllerTest, APluginWhoseSetUpThrowsIsAnsweredAndMadeAgainNextTime) {
    writeConfig(R"(<feature name="Flaky"><param name="ios-package" value="SetUpFailsOnce"/>
  </feature>)");
    start();
    log.clear();
    auto queue = controller->commandQueue();
    queue->enqueueCommandBatch(R"([["a","Flaky","echo",["x"]]])");
    // The exception must stop inside the queue. It becomes a log line and a callback to the page,
    // so the waiting script gets its answer.
    EXPECT_NO_THROW(queue->executePending());
    EXPECT_THAT(log.lines(),
                ElementsAre("ERROR: Plugin 'Flaky' could not be created: no device yet"));
    // A half-made instance left here would be found by the next command and used without a
    // completed set-up.
    EXPECT_FALSE(controller->pluginObjects().contains("SetUpFailsOnce"));
    EXPECT_THAT(engine().evaluatedScripts(),
                ElementsAre("marlet.require('marlet/exec').nativeCallback('a',4,"
                            "\"Instantiation error: the plugin of service 'Flaky' (action "
                            "'echo') could not be created: no device yet\",0, 0)"));

    // Since nothing was registered, this command makes a second instance, whose set-up succeeds.
    // The callback now carries 1 and the echoed text where the failure carried 4 and a message.
    queue->enqueueCommandBatch(R"([["b","Flaky","echo",["y"]]])");
    queue->executePending();
    EXPECT_EQ(engine().evaluatedScripts().back(),
              "marlet.require('marlet/exec').nativeCallback('b',1,\"y\",0, 0)");
    EXPECT_TRUE(controller->pluginObjects().contains("SetUpFailsOnce"));
}

TEST_F(ControllerTest, BackgroundWorkHeldPastTearDownAnswersNothing) {
    writeConfig(
        R"(<feature name="Probe"><param name="ios-package" value="ShellProbe"/></feature>)");
    start();
    // Has to be held before the command runs, so that the plugin's background job is still waiting
    // when the controller is destroyed.
    sim.backgroundQueue().setHeld(true);
    controller->commandQueue()->enqueueCommandBatch(R"([["a","Probe","echoLater",["x"]]])");
    controller->commandQueue()->executePending();
    // As while the work runs: something still holds the plugin when the controller goes.
    auto probe = controller->getCommandInstance("Probe");
    std::weak_ptr<MLTCommandDelegate> delegate = controller->commandDelegate();
    controller.reset();
    // Shows that the waiting job does not keep the delegate alive. The rest of the test depends on
    // this, because the job must meet a delegate that is already gone.
    ASSERT_TRUE(delegate.expired());

    // The job runs first, then the main loop takes whatever it may have posted there. Both have to
    // finish without a controller, and the plugin must still be detached afterwards.
    sim.backgroundQueue().runHeld();
    sim.mainLoop().runPending();
    EXPECT_EQ(probe->commandDelegate(), nullptr);
}

}  // namespace
}  // namespace marlet::testing
