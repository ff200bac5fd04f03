#include "plugins/statusbar/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/status_bar.h"
#include "platform/view.h"
#include "started_game.h"

namespace marlet {
namespace {

using testing::feature;
using testing::preference;
using testing::StartedGame;
using namespace std::chrono_literals;

// Components run from 0 to 1 with alpha last, so a byte from a hexadecimal colour is divided by
// 255.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

// Without overlay the web view starts at the bar's height. With overlay it starts at 0, except
// that a 40-point bar pushes it down by 20, and on a safe-area system a bar taller than a non-zero
// inset pushes it down by the difference: 44 - 20 = 24. An inset of 0 causes no shift. The height
// is 667 - y, so the bottom edge stays where it was.
TEST(StatusBarRulesTest, WebViewFrameFollowsTheBarTheOverlayAndTheSafeArea) {
    const struct {
        const char* name;
        bool overlays;
        bool safeAreaSystem;
        double barHeight;
        double safeAreaTop;
        double y;
    } cases[] = {
        {"below a classic bar", false, true, 20, 20, 20},
        {"below a tall bar", false, true, 44, 44, 44},
        {"below a hidden bar", false, true, 0, 0, 0},
        {"under a bar, old system", true, false, 20, 20, 0},
        {"under a double-height bar, old system", true, false, 40, 40, 20},
        {"under a hidden bar, old system", true, false, 0, 0, 0},
        {"under a 44-point bar and inset", true, true, 44, 44, 0},
        {"under a 40-point bar and inset", true, true, 40, 40, 20},
        {"under a bar without an inset", true, true, 44, 0, 0},
        {"under a bar lower than its inset", true, true, 20, 44, 0},
        {"under a 44-point bar, 20-point inset", true, true, 44, 20, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect frame = MLTStatusBar::webViewFrame({.bounds = {0, 0, 375, 667},
                                                       .barHeight = c.barHeight,
                                                       .overlaysWebView = c.overlays,
                                                       .safeAreaSystem = c.safeAreaSystem,
                                                       .safeAreaTop = c.safeAreaTop});
        EXPECT_EQ(frame, (Rect{0, c.y, 375, 667 - c.y}));
    }
}

// Leading spaces and a 0x prefix are skipped and reading stops at the first character that is not
// a hexadecimal digit, so 12zz is 0x12, a blue of 18 / 255. Text without a leading number counts
// as 0, which is black. In ff8000 the bytes are ff, 80 and 00, hence the green of 128 / 255. Alpha
// is 1 throughout.
TEST(StatusBarRulesTest, HexColourTakesTheLow24BitsOfTheNumberTheTextBeginsWith) {
    const struct {
        const char* digits;
        Color color;
    } cases[] = {
        {"FF0000", kRed},
        {"ff8000", {1, 128 / 255.0, 0, 1}},
        {"F00", {0, 15 / 255.0, 0, 1}},  // the value 0xF00, not an expanded #FF0000
        {"80FF0000", kRed},              // RRGGBBAA read as one number: its last six digits
        {"0x00FF00", {0, 1, 0, 1}},
        {"  0000FF", {0, 0, 1, 1}},
        {"12zz", {0, 0, 0x12 / 255.0, 1}},
        {"", kBlack},
        {"zz", kBlack},
        {"FFFFFFFFFF", {1, 1, 1, 1}},  // beyond 32 bits: all bits set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(MLTStatusBar::colorFromHexDigits(c.digits), c.color);
    }
}

// Letter case is ignored but the whole name has to match, so a trailing space makes it unknown.
// Unknown names give no value instead of the default style 0.
TEST(StatusBarRulesTest, StyleNamesInAnyLetterCase) {
    EXPECT_EQ(MLTStatusBar::styleForName("default"), 0);
    EXPECT_EQ(MLTStatusBar::styleForName("LightContent"), 1);
    EXPECT_EQ(MLTStatusBar::styleForName("BLACKTRANSLUCENT"), 1);
    EXPECT_EQ(MLTStatusBar::styleForName("blackOpaque"), 1);
    for (const char* other : {"", "light", "lightcontent ", "dark"}) {
        EXPECT_EQ(MLTStatusBar::styleForName(other), std::nullopt) << other;
    }
}

// A game whose status bar plugin starts with it.
class StatusBarTest : public ::testing::Test {
  protected:
    void start(std::string_view preferences = {}, std::string_view infoEntries = {}) {
        game = std::make_unique<StartedGame>(
            fmt::format("{}{}", preferences, feature("StatusBar", "MLTStatusBar", true)),
            infoEntries);
        plugin = game->plugin<MLTStatusBar>("StatusBar");
        ASSERT_TRUE(plugin);
        // Runs what the launch left pending and discards what was sent to the page, so a later
        // takeResults() reports just what the test itself caused.
        game->takeResults();
    }
    // The callback id is the plugin's class name followed by 1, which is where MLTStatusBar1 in
    // the expected results comes from.
    void call(std::string_view action, List arguments = {}) {
        game->call(*plugin, action, std::move(arguments));
    }
    Rect webViewFrame() const { return game->controller()->webView()->frame(); }
    // Tells whether the view is attached, not whether its hidden flag is set; a view that was made
    // but never added counts as not shown.
    bool backgroundViewShown() const {
        const auto subviews = game->controller()->view()->subviews();
        return std::find(subviews.begin(), subviews.end(), plugin->statusBarBackgroundView()) !=
               subviews.end();
    }
    StatusBar& bar() { return game->sim.statusBar(); }

    std::unique_ptr<StartedGame> game;
    std::shared_ptr<MLTStatusBar> plugin;
};

TEST_F(StatusBarTest, StartPreferencesColourAndStyleTheBarThroughTheViewController) {
    start(preference("StatusBarBackgroundColor", "#F00") +
          preference("StatusBarStyle", "LightContent"));
    EXPECT_TRUE(plugin->uiviewControllerBasedStatusBarAppearance());
    // No length check at start: the three digits are the number 0xF00.
    EXPECT_EQ(plugin->statusBarBackgroundColor(), (Color{0, 15 / 255.0, 0, 1}));
    EXPECT_EQ(plugin->statusBarBackgroundView()->backgroundColor(),
              plugin->statusBarBackgroundColor());
    // The controller holds the style and the bar picks it up from there; both must agree on 1.
    EXPECT_EQ(game->controller()->sb_statusBarStyle(), 1);
    EXPECT_EQ(bar().style(), 1);
    EXPECT_TRUE(plugin->statusBarOverlaysWebView());
    EXPECT_FALSE(backgroundViewShown()) << "made, not added, while the web view overlays";
}

TEST_F(StatusBarTest, WithoutViewControllerAppearanceTheApplicationStylesAndHidesTheBar) {
    start(preference("StatusBarStyle", "blackopaque"),
          "<key>UIViewControllerBasedStatusBarAppearance</key><false/>");
    EXPECT_FALSE(plugin->uiviewControllerBasedStatusBarAppearance());
    EXPECT_EQ(bar().style(), 1);
    // With the Info.plist key set to false the controller is left without a value, for the style
    // here and for hiding below, and the bar is changed directly.
    EXPECT_EQ(game->controller()->sb_statusBarStyle(), std::nullopt);
    call("hide");
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(game->controller()->sb_hideStatusBar(), std::nullopt);
}

TEST_F(StatusBarTest, EventsReachThePageOnlyAfterReadyAndUntilTheNextPage) {
    start();
    bar().tap();
    call("hide");
    EXPECT_TRUE(game->takeResults().empty()) << "no _ready callback yet";

    // The answer carries whether the bar is visible, false after the hide above, and ends in 1 to
    // keep the callback open. Later events reuse that callback.
    call("_ready");
    EXPECT_EQ(game->takeResults(), std::vector<std::string>{"'MLTStatusBar1',1,false,1"});
    call("show");
    bar().tap();
    call("hide");
    EXPECT_EQ(game->takeResults(),
              (std::vector<std::string>{"'MLTStatusBar1',1,true,1",
                                        "'MLTStatusBar1',1,{\"type\":\"tap\"},1",
                                        "'MLTStatusBar1',1,false,1"}));
    // Only _ready answers; style, colour and overlay actions are silent.
    call("styleLightContent");
    call("backgroundColorByName", {Value("red")});
    call("overlaysWebView", {Value(false)});
    EXPECT_TRUE(game->takeResults().empty());

    // A new page load drops the kept callback, so the tap and the show that follow have nowhere to
    // go.
    game->engine().startPageLoad();
    bar().tap();
    call("show");
    EXPECT_TRUE(game->takeResults().empty()) << "a new page must send _ready again";
}

TEST_F(StatusBarTest, ConfiguredOverlayOffPutsEveryPageBelowTheBarOverItsColour) {
    // Not marked onload, and no page ever calls the plugin.
    game = std::make_unique<StartedGame>(preference("StatusBarOverlaysWebView", "false") +
                                         preference("StatusBarBackgroundColor", "#FF0000") +
                                         feature("StatusBar", "MLTStatusBar", false));
    plugin = std::dynamic_pointer_cast<MLTStatusBar>(
        game->controller()->pluginObjects().at("MLTStatusBar"));
    ASSERT_TRUE(plugin) << "started at launch";
    EXPECT_FALSE(plugin->statusBarOverlaysWebView());
    EXPECT_EQ(webViewFrame(), (Rect{0, 20, 375, 647}));
    ASSERT_TRUE(backgroundViewShown());
    EXPECT_EQ(plugin->statusBarBackgroundView()->backgroundColor(), kRed);

    // A page that laid itself under the bar; the next page gets the configured overlay again.
    call("overlaysWebView", {Value(true)});
    EXPECT_EQ(webViewFrame(), (Rect{0, 0, 375, 667}));
    game->engine().startPageLoad();
    EXPECT_FALSE(plugin->statusBarOverlaysWebView());
    EXPECT_EQ(webViewFrame(), (Rect{0, 20, 375, 647}));
    EXPECT_TRUE(backgroundViewShown());
    EXPECT_TRUE(game->takeResults().empty()) << "nothing is sent without _ready";
}

TEST_F(StatusBarTest, ATapScrollsThePageToItsTopOnlyWhenConfigured) {
    const auto scrolledToTop = [this] {
        game->sim.mainLoop().runPending();
        const auto& scripts = game->engine().evaluatedScripts();
        const bool scrolled = std::any_of(scripts.begin(), scripts.end(), [](const auto& script) {
            return script.find("window.scrollTo(") != std::string::npos;
        });
        game->engine().clearRecords();
        return scrolled;
    };
    for (const char* value : {"", "false", "true"}) {
        SCOPED_TRACE(value);
        start(*value ? preference("StatusBarDefaultScrollToTop", value) : "");
        call("_ready");
        game->takeResults();
        bar().tap();
        EXPECT_EQ(game->takeResults(),
                  std::vector<std::string>{"'MLTStatusBar1',1,{\"type\":\"tap\"},1"});
        bar().tap();
        EXPECT_EQ(scrolledToTop(), std::string_view(value) == "true");
    }
}

TEST_F(StatusBarTest, ReadyWithOverlayOffPutsTheWebViewBelowTheBarOverItsColour) {
    start(preference("StatusBarOverlaysWebView", "false") +
          preference("StatusBarBackgroundColor", "#FF0000"));
    call("_ready");
    EXPECT_FALSE(plugin->statusBarOverlaysWebView());
    EXPECT_EQ(webViewFrame(), (Rect{0, 20, 375, 647}));
    ASSERT_TRUE(backgroundViewShown());
    EXPECT_EQ(plugin->statusBarBackgroundView()->frame(), (Rect{0, 0, 375, 20}));
    EXPECT_EQ(plugin->statusBarBackgroundView()->backgroundColor(), kRed);
    EXPECT_EQ(plugin->statusBarBackgroundView()->autoresizingMask(), 34u);
}

TEST_F(StatusBarTest, ReadyWithOverlayOnLeavesTheWebViewUnderTheBar) {
    start(preference("StatusBarOverlaysWebView", "true"));
    // Turning the overlay off and on again first attaches and then removes the background view, so
    // _ready is checked against a state that was changed before it.
    call("overlaysWebView", {Value(false)});
    call("overlaysWebView", {Value(true)});
    call("_ready");
    EXPECT_EQ(webViewFrame(), (Rect{0, 0, 375, 667}));
    EXPECT_FALSE(backgroundViewShown());
}

TEST_F(StatusBarTest, HideAndShowMoveTheWebViewAndTheBackgroundView) {
    start(preference("StatusBarOverlaysWebView", "false"));
    call("_ready");
    call("hide");
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(game->controller()->sb_hideStatusBar(), true);
    EXPECT_FALSE(plugin->statusBarVisible());
    // With the bar hidden its height counts as 0, so the web view takes the whole screen again and
    // the background view is detached.
    EXPECT_EQ(webViewFrame(), (Rect{0, 0, 375, 667}));
    EXPECT_FALSE(backgroundViewShown());
    EXPECT_TRUE(plugin->statusBarBackgroundView()->isHidden());

    // Hiding a hidden bar only forgets that it should show.
    call("hide");
    EXPECT_FALSE(plugin->statusBarVisible());

    call("show");
    EXPECT_FALSE(bar().isHidden());
    EXPECT_TRUE(plugin->statusBarVisible());
    EXPECT_EQ(webViewFrame(), (Rect{0, 20, 375, 647}));
    EXPECT_TRUE(backgroundViewShown());
    EXPECT_FALSE(plugin->statusBarBackgroundView()->isHidden());
    EXPECT_EQ(plugin->statusBarBackgroundView()->frame(), (Rect{0, 0, 375, 20}));
}

TEST_F(StatusBarTest, OverlaysWebViewTakesAnythingButANumberOrBooleanAsTrue) {
    const struct {
        const char* name;
        List arguments;
        bool overlays;
    } cases[] = {
        {"false", {Value(false)}, false}, {"zero", {Value(0)}, false},
        {"0.0", {Value(0.0)}, false},     {"true", {Value(true)}, true},
        {"two", {Value(2)}, true},        {"text no", {Value("no")}, true},
        {"null", {Value(null)}, true},    {"missing", {}, true},
        {"list", {Value(List{})}, true},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the opposite value first, so the call under test has to change the state and cannot
        // pass on what an earlier case left behind.
        call("overlaysWebView", {Value(!c.overlays)});
        call("overlaysWebView", c.arguments);
        EXPECT_EQ(plugin->statusBarOverlaysWebView(), c.overlays);
        EXPECT_EQ(backgroundViewShown(), !c.overlays);
        EXPECT_EQ(webViewFrame().y, c.overlays ? 0 : 20);
    }
}

TEST_F(StatusBarTest, PageColoursNeedAHashAndSixDigitsOrAKnownName) {
    start();
    // Attaches the background view whose colour is read below.
    call("overlaysWebView", {Value(false)});
    const auto& view = plugin->statusBarBackgroundView();
    call("backgroundColorByHexString", {Value("#FF0000")});
    EXPECT_EQ(view->backgroundColor(), kRed);
    // These lack the hash or have too few digits. The call leaves the last colour in place, unlike
    // the start preference, where #F00 is accepted.
    for (const char* ignored : {"FF0000", "#F00", "#FF00", ""}) {
        call("backgroundColorByHexString", {Value(ignored)});
        EXPECT_EQ(view->backgroundColor(), kRed) << ignored;
    }
    call("backgroundColorByHexString", {Value(42)});
    EXPECT_EQ(view->backgroundColor(), kBlack) << "a number counts as #000000";

    call("backgroundColorByName", {Value("blue")});
    EXPECT_EQ(view->backgroundColor(), (Color{0, 0, 1, 1}));
    call("backgroundColorByName", {Value("Blue")});
    call("backgroundColorByName", {Value("chartreuse")});
    EXPECT_EQ(view->backgroundColor(), (Color{0, 0, 1, 1})) << "names the class does not offer";
    call("backgroundColorByName", {Value(7)});
    EXPECT_EQ(view->backgroundColor(), kBlack) << "a name that is not text counts as black";

    // A named colour is not kept: the next background view takes the last hexadecimal one.
    call("backgroundColorByHexString", {Value("#FF0000")});
    call("backgroundColorByName", {Value("blue")});
    call("overlaysWebView", {Value(true)});
    call("overlaysWebView", {Value(false)});
    EXPECT_EQ(plugin->statusBarBackgroundView()->backgroundColor(), kRed);
}

TEST_F(StatusBarTest, FrameChangesResizeTheWebViewATenthOfASecondLater) {
    start();
    call("_ready");
    // The web view still lies under the bar, so the 40-point height moves it by 20 and not by 40.
    // The two steps add up to exactly 100 ms of simulated time: nothing has moved at 99, and the
    // frame has changed at 100.
    bar().setHeight(40);
    game->sim.mainLoop().advance(99ms);
    EXPECT_EQ(webViewFrame(), (Rect{0, 0, 375, 667}));
    game->sim.mainLoop().advance(1ms);
    EXPECT_EQ(webViewFrame(), (Rect{0, 20, 375, 647})) << "under a double-height bar";
}

}  // namespace
}  // namespace marlet
