/*
 * Launches the application's delegate on a simulated platform and checks how it reacts to what the
 * platform reports. The fixture makes the delegate, launches it and keeps its controller. Its
 * observers append to shared lists, so a test reads both the order and the content of
 * notifications from them. A test that cares about start-up registers its observers before the
 * launch, the others after it. Effects on the page are read from the scripts that the simulated
 * engine recorded, some of which appear only once the main loop has run.
 */
#include "shell/app_delegate.h"

#include <filesystem>
#include <fstream>

#include "bridge/framework_notifications.h"
#include "controller_fixture.h"
#include "platform/sim/sim_window.h"
#include "shell/main_app_delegate.h"
#include "shell/main_view_controller.h"

namespace marlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compared character by character with what the engine was given, so a change to the wrapper in
// the bridge has to be repeated here.
constexpr char kEvalPrefix[] = "try{marlet.require('marlet/exec').nativeEvalAndFetch(function(){";
constexpr char kEvalSuffix[] = "})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};";

// Puts a statement between the two constants, giving the complete script that the engine should
// have recorded for it.
std::string wrapped(std::string_view js) {
    return std::string(kEvalPrefix) + std::string(js) + kEvalSuffix;
}

// The application launched through its delegate, as the platform does.
class AppTest : public ControllerTest {
  protected:
    // Called by the tests instead of during set-up, because some of them look at the state before
    // the launch or register observers first. If the launch fails, the assertion leaves this
    // method alone and the controller stays null.
    void launch() {
        delegate = std::make_shared<AppDelegate>(sim.platform());
        ASSERT_TRUE(sim.launch(delegate));
        controller = delegate->viewController();
    }
    // Names of the framework's notifications posted from now on.
    std::vector<std::string>& watch(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The observer refers to the fixture, so the lists must exist for as long as
            // notifications can arrive. Passing null for the sender takes them from any object.
            tokens.push_back(
                sim.notificationCenter().addObserver(name, nullptr, [this](const Notification& n) {
                    posted.push_back(n.name);
                    userInfos.push_back(n.userInfo);
                }));
        }
        // The list itself rather than a copy, so it goes on growing after the call.
        return posted;
    }

    std::shared_ptr<AppDelegate> delegate;
    std::vector<NotificationCenter::Token> tokens;
    std::vector<std::string> posted;
    // Filled in step with the names: the entry at an index belongs to the name at the same index.
    // It has no value if the notification carried none.
    std::vector<std::optional<Value>> userInfos;
};

TEST_F(AppTest, LaunchShowsTheMainViewControllerInTheWindow) {
    // Must come before the launch, during which all four are posted.
    watch({MLTViewWillAppearNotification, MLTViewDidAppearNotification,
           MLTViewWillLayoutSubviewsNotification, MLTViewDidLayoutSubviewsNotification});
    launch();

    ASSERT_NE(dynamic_cast<MainViewController*>(controller.get()), nullptr);
    auto window = sim.keyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(window->autoresizesSubviews());
    EXPECT_EQ(window->frame(), sim.views().mainScreenBounds());
    EXPECT_EQ(window->rootViewController(), controller);
    // Showing the window must load the start page once, not again for each view event.
    EXPECT_EQ(engine().loadedRequests().size(), 1u);
    // The order is part of the check: layout happens between the two appearance notifications.
    EXPECT_THAT(posted,
                ElementsAre(MLTViewWillAppearNotification, MLTViewWillLayoutSubviewsNotification,
                            MLTViewDidLayoutSubviewsNotification, MLTViewDidAppearNotification));
    EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(window.get()), 30u);
}

TEST_F(AppTest, ViewNotificationsCarryTheNewSize) {
    launch();
    // Registered after the launch, so nothing from the start-up gets into the lists and index 0 is
    // the change of size.
    watch({MLTViewWillDisappearNotification, MLTViewDidDisappearNotification,
           MLTViewWillTransitionToSizeNotification});
    controller->viewWillTransitionToSize(Size{667, 375});
    controller->viewWillDisappear(false);
    controller->viewDidDisappear(false);
    EXPECT_THAT(posted,
                ElementsAre(MLTViewWillTransitionToSizeNotification,
                            MLTViewWillDisappearNotification, MLTViewDidDisappearNotification));
    // The numbers are expected as floating-point values although the size was given in whole
    // numbers.
    EXPECT_EQ(userInfos[0], Value(Dictionary{{"width", 667.0}, {"height", 375.0}}));
}

TEST_F(AppTest, AnnouncesOpenedUrls) {
    launch();
    watch({MLTPluginHandleOpenURLNotification,
           MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification});

    // Without a URL the delegate reports that it didn't handle the call, and no observer hears of
    // it.
    EXPECT_FALSE(sim.openURL(std::nullopt));
    EXPECT_THAT(posted, IsEmpty());

    EXPECT_TRUE(sim.openURL(Url::parse("game://level/3")));
    EXPECT_TRUE(
        sim.openURL(Url::parse("game://x"), "com.example.mail", Value(Dictionary{{"k", 1}})));
    // Each opened URL is announced twice, first plain and then with its details. The first URL
    // therefore fills indexes 0 and 1, the second 2 and 3.
    EXPECT_THAT(posted, ElementsAre(MLTPluginHandleOpenURLNotification,
                                    MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification,
                                    MLTPluginHandleOpenURLNotification,
                                    MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification));
    EXPECT_EQ(userInfos[0], Value("game://level/3"));
    // With no source application or annotation given, their keys are left out instead of being
    // present with an empty value.
    EXPECT_EQ(userInfos[1], Value(Dictionary{{"url", "game://level/3"}}));
    EXPECT_EQ(userInfos[3], Value(Dictionary{{"url", "game://x"},
                                             {"sourceApplication", "com.example.mail"},
                                             {"annotation", Dictionary{{"k", 1}}}}));
}

TEST_F(AppTest, TellsThePageAboutStateChanges) {
    launch();
    // Lets work left over from the launch finish and then forgets its scripts, so that the lists
    // below hold nothing but the state changes.
    sim.mainLoop().runPending();
    engine().clearRecords();

    // Leaving: both statements are evaluated before the handlers return.
    sim.enterBackground();
    EXPECT_THAT(engine().evaluatedScripts(),
                ElementsAre(wrapped("marlet.fireDocumentEvent('resign');"),
                            wrapped("marlet.fireDocumentEvent('pause', null, true);")));

    // Coming back: in a later turn.
    engine().clearRecords();
    sim.enterForeground();
    // Nothing may be evaluated during the return itself. The scripts wait in the main loop until
    // it runs, and then come in order, resume before active.
    EXPECT_THAT(engine().evaluatedScripts(), IsEmpty());
    sim.mainLoop().runPending();
    EXPECT_THAT(engine().evaluatedScripts(),
                ElementsAre(wrapped("marlet.fireDocumentEvent('resume');"),
                            wrapped("marlet.fireDocumentEvent('active');")));
}

TEST_F(AppTest, RewritesPasteboardTextOnReturn) {
    launch();
    // With nothing on the pasteboard, coming back must not write to it.
    sim.enterForeground();
    EXPECT_EQ(sim.pasteboard().writes(), 0);

    sim.pasteboard().setString("copied elsewhere");
    sim.enterForeground();
    EXPECT_EQ(sim.pasteboard().string(), "copied elsewhere");
    // The text is unchanged, so it is the type that shows the rewriting took place.
    EXPECT_EQ(sim.pasteboard().type(), "public.text");
}

TEST_F(AppTest, TerminationEmptiesTheTemporaryFolder) {
    launch();
    const auto& tmp = sim.folders().tmp;
    // Two levels of folders make sure that the emptying goes all the way down, not just through
    // the files at the top.
    std::filesystem::create_directories(tmp / "cache" / "deep");
    std::ofstream(tmp / "a.txt") << "a";
    std::ofstream(tmp / "cache" / "b.bin") << "b";
    std::ofstream(tmp / "cache" / "deep" / "c") << "c";
    // Lies outside the temporary folder and has to survive.
    std::ofstream(sim.folders().documents / "save.json") << "{}";

    sim.terminate();
    // The folder itself must remain; just its contents go.
    EXPECT_TRUE(std::filesystem::is_directory(tmp));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(std::filesystem::exists(sim.folders().documents / "save.json"));
    // Removing the files must not have logged a failure either.
    EXPECT_THAT(log.lines(), ::testing::Not(::testing::Contains(::testing::HasSubstr("Failed"))));
}

TEST_F(AppTest, SetsUpTheSharedUrlCacheAndEmptiesItOnMemoryWarnings) {
    // No value yet shows that the launch does the set-up, not the creation of the platform.
    EXPECT_EQ(sim.urlCache().configuration(), std::nullopt);
    launch();
    EXPECT_EQ(sim.urlCache().configuration(),
              (SimUrlCache::Configuration{8388608, 33554432, "nsurlcache"}));
    // Setting the cache up must not count as emptying it, so the one removal below comes from the
    // warning.
    EXPECT_EQ(sim.urlCache().removals(), 0);
    sim.receiveMemoryWarning();
    EXPECT_EQ(sim.urlCache().removals(), 1);
}

TEST_F(AppTest, FrameworkDelegateMakesAPlainController) {
    // Launched by hand, since the fixture's method always makes the application's own delegate.
    auto plain = std::make_shared<MLTAppDelegate>(sim.platform());
    ASSERT_TRUE(sim.launch(plain));
    ASSERT_NE(plain->viewController(), nullptr);
    // The framework's delegate must not know the application's controller class; the first test
    // shows that the derived delegate brings it in.
    EXPECT_EQ(dynamic_cast<MainViewController*>(plain->viewController().get()), nullptr);
    EXPECT_EQ(plain->window()->rootViewController(), plain->viewController());
}

}  // namespace
}  // namespace marlet::testing
