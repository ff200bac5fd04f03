/*
 * Runs the long-press plugin on a simulated device and checks where its recogniser ends up, how
 * long a press it waits for and what it logs. Every test goes through start(), which makes a fresh
 * app, fills the web view and only then registers the plugin, because registration is what sets
 * the recogniser up. The tests then read the results from two places: the simulated platform's
 * record of recognisers made and attached, and the captured log. The log belongs to the fixture
 * and outlives a second start(), so tests that start again clear it first when they look at its
 * lines.
 */
#include "policy/gesture_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sim/sim_scroll_view.h"
#include "platform/sim/sim_view.h"
#include "started_app.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::StartedApp;
using State = LongPressGestureRecognizer::State;

constexpr char kIgnoring[] = "Ignoring a longpress in order to suppress the magnifying glass.";
constexpr char kNoSubviews[] = "No webview subviews found, not applying the longpress fix.";

class GestureHandlerTest : public ::testing::Test {
  protected:
    // Starts with the preferences, builds the web view's content with the given views, then
    // registers the plugin as the registry does.
    void start(const std::string& preferences, std::vector<std::shared_ptr<View>> subviews) {
        // A second start() in the same test replaces the app and with it the simulated platform,
        // so the recogniser records begin empty again.
        app = std::make_unique<StartedApp>(preferences);
        for (auto& view : subviews) {
            // The views have to be in place before the plugin is registered below. The tests look
            // for the attachment right after start(), with no later event that could trigger it.
            app->engine().engineWebView()->addSubview(std::move(view));
        }
        plugin = std::make_shared<MLTGestureHandler>(app->sim.platform(),
                                                     app->controller->webViewEngine());
        app->controller->registerPluginWithClassName(plugin, "MLTGestureHandler");
    }
    // Looks the records up through the current app on each call; a reference kept from before
    // another start() would point into the app that was replaced.
    SimGestureRecognizers& recognizers() { return app->sim.gestureRecognizers(); }

    static std::shared_ptr<SimView> view() { return std::make_shared<SimView>(Rect{}); }
    static std::shared_ptr<SimScrollView> scrollView(std::vector<std::shared_ptr<View>> content) {
        auto scroll = std::make_shared<SimScrollView>(Rect{});
        // The vector is a by-value copy, so moving out of it leaves the caller's own pointers
        // intact. The first test relies on this to compare content.get() afterwards.
        for (auto& view : content) {
            scroll->addSubview(std::move(view));
        }
        return scroll;
    }

    static constexpr char kSuppress[] =
        R"(<preference name="SuppressesLongPressGesture" value="true"/>)";
    static constexpr char kSuppress3D[] =
        R"(<preference name="Suppresses3DTouchGesture" value="true"/>)";

    testing::LogCapture log;
    std::unique_ptr<StartedApp> app;
    std::shared_ptr<MLTGestureHandler> plugin;
};

TEST_F(GestureHandlerTest, AttachesToTheFirstScrollViewsContent) {
    // Kept by the test so the attachment can be compared by address. The layout holds a plain
    // view, a scroll view with two children and a second scroll view; only the first child of the
    // first scroll view is the right target.
    const auto content = view();
    start(kSuppress, {view(), scrollView({content, view()}), scrollView({view()})});
    ASSERT_TRUE(plugin->lpgr());
    ASSERT_EQ(recognizers().attachments().size(), 1u);
    EXPECT_EQ(recognizers().attachments()[0].view, content.get());
    EXPECT_EQ(recognizers().attachments()[0].recognizer, plugin->lpgr());
    // This is 0.45f widened to double. EXPECT_EQ compares exactly, so writing 0.45 here would
    // fail; the 0.05 in the next test is written out for the same reason.
    EXPECT_EQ(plugin->lpgr()->minimumPressDuration(), 0.44999998807907104);
    EXPECT_EQ(plugin->lpgr()->allowableMovement(), 100.0);
    EXPECT_THAT(log.lines(), ::testing::Not(::testing::Contains(kNoSubviews)));
}

TEST_F(GestureHandlerTest, ThreeDTouchSuppressionShortensThePress) {
    start(std::string(kSuppress) + kSuppress3D, {scrollView({view()})});
    ASSERT_TRUE(plugin->lpgr());
    EXPECT_EQ(plugin->lpgr()->minimumPressDuration(), 0.05000000074505806);
}

TEST_F(GestureHandlerTest, NothingWithoutThePreference) {
    start(R"(<preference name="SuppressesLongPressGesture" value="false"/>)" +
              std::string(kSuppress3D),
          {scrollView({view()})});
    EXPECT_FALSE(plugin->lpgr());
    EXPECT_THAT(recognizers().made(), IsEmpty());
    // With no preference at all the result must equal an explicit "false": no recogniser is even
    // made, not merely left unattached.
    start("", {scrollView({view()})});
    EXPECT_THAT(recognizers().made(), IsEmpty());
}

TEST_F(GestureHandlerTest, ContentWithoutAPlaceForTheRecogniser) {
    // No subviews at all: the one line.
    start(kSuppress, {});
    // The recogniser exists although there was nowhere to attach it, so lpgr() being set does not
    // prove an attachment.
    EXPECT_TRUE(plugin->lpgr());
    EXPECT_THAT(recognizers().attachments(), IsEmpty());
    EXPECT_TRUE(log.contains(kNoSubviews));

    // No scroll view, or a first scroll view without content: silently nothing.
    for (auto subviews :
         {std::vector<std::shared_ptr<View>>{view(), view()},
          std::vector<std::shared_ptr<View>>{scrollView({}), scrollView({view()})}}) {
        log.clear();
        start(kSuppress, std::move(subviews));
        EXPECT_TRUE(plugin->lpgr());
        EXPECT_THAT(recognizers().attachments(), IsEmpty());
        EXPECT_FALSE(log.contains(kNoSubviews));
    }
}

TEST_F(GestureHandlerTest, LogsOncePerPressThatBegins) {
    start(kSuppress, {scrollView({view()})});
    // Pressing the recogniser that the simulated platform recorded also tests its connection to
    // the plugin, which a direct call to the handler would bypass.
    auto& recognizer = *recognizers().attachments().at(0).recognizer;
    log.clear();
    recognizer.press(State::Began);
    recognizer.press(State::Changed);
    recognizer.press(State::Ended);
    // ElementsAre accepts exactly one line, so of the three states pressed only one may log.
    EXPECT_THAT(log.lines(), ElementsAre(kIgnoring));

    // Another recogniser's press is not this plugin's business.
    SimLongPressGestureRecognizer other({});
    log.clear();
    plugin->handleLongPressGestures(other);
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace
}  // namespace marlet
