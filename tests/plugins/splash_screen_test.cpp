#include "plugins/splash/splash_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/preferences.h"
#include "platform/activity_indicator_view.h"
#include "platform/image_view.h"
#include "platform/status_bar.h"
#include "platform/view.h"
#include "started_game.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::feature;
using testing::preference;
using testing::StartedGame;
using namespace std::chrono_literals;

// Switches on the listed flags through member pointers; the others stay as a default-constructed
// MLTDeviceKind has them.
MLTDeviceKind kind(std::initializer_list<bool MLTDeviceKind::*> flags) {
    MLTDeviceKind device;
    for (auto flag : flags) {
        device.*flag = true;
    }
    return device;
}

// The longer side is cut to a whole number before matching, so 667.9 counts as 667, and {667, 375}
// is the same phone as {375, 667}. A missing idiom is treated like idiom 0. For idiom 1 the length
// is ignored, so a 667-point pad gets no phone flag.
TEST(SplashScreenRulesTest, DeviceKindGoesByIdiomAndTheScreensLongerSide) {
    using K = MLTDeviceKind;
    const struct {
        const char* name;
        std::optional<int> idiom;
        Size screen;
        double scale;
        MLTDeviceKind device;
    } cases[] = {
        {"3.5-inch", 0, {320, 480}, 2, kind({&K::iPhone, &K::iPhone4, &K::retina})},
        {"4-inch", 0, {320, 568}, 2, kind({&K::iPhone, &K::iPhone5, &K::retina})},
        {"4.7-inch", 0, {375, 667}, 2, kind({&K::iPhone, &K::iPhone6, &K::retina})},
        {"4.7-inch sideways", 0, {667, 375}, 2, kind({&K::iPhone, &K::iPhone6, &K::retina})},
        {"5.5-inch", 0, {414, 736}, 3, kind({&K::iPhone, &K::iPhone6Plus})},
        {"fraction truncated", 0, {375, 667.9}, 2, kind({&K::iPhone, &K::iPhone6, &K::retina})},
        {"taller phone", 0, {375, 812}, 3, kind({&K::iPhone})},
        {"no idiom", std::nullopt, {375, 667}, 1, kind({&K::iPhone, &K::iPhone6})},
        {"pad", 1, {768, 1024}, 2, kind({&K::iPad, &K::retina})},
        {"pad with a phone's length", 1, {375, 667}, 2, kind({&K::iPad, &K::retina})},
        {"other idiom", 2, {1920, 1080}, 1, kind({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLTSplashScreen::deviceKind(c.idiom, c.screen, c.scale), c.device);
    }
}

// The name is put together from the base, a system part, a direction and a length: LaunchImage at
// orientation 3 on the 736-point phone gives -800, -Landscape and -736h. An unrecognised phone
// gets the bare base name.
TEST(SplashScreenRulesTest, ImageNameByDeviceOrientationAndSupportedOrientations) {
    using K = MLTDeviceKind;
    const auto phone4 = kind({&K::iPhone, &K::iPhone4});
    const auto phone5 = kind({&K::iPhone, &K::iPhone5});
    const auto phone6 = kind({&K::iPhone, &K::iPhone6});
    const auto plus = kind({&K::iPhone, &K::iPhone6Plus});
    const auto pad = kind({&K::iPad});
    const auto other = kind({&K::iPhone});
    // 30 contains the bits of both 2 and 24, so with it the orientation decides. A mask for one
    // direction overrides the orientation: a pad at orientation 1 still gets -Landscape from 24,
    // and one at 3 gets -Portrait from 2.
    constexpr std::uint32_t all = 30;
    constexpr std::uint32_t portrait = 2;
    constexpr std::uint32_t landscape = 24;
    const struct {
        const char* base;
        int orientation;
        std::uint32_t mask;
        MLTDeviceKind device;
        const char* name;
    } cases[] = {
        {"Default", 1, portrait, phone6, "Default-667h"},
        {"Default", 1, portrait, phone5, "Default-568h"},
        {"Default", 1, portrait, phone4, "Default"},
        {"Default", 1, all, other, "Default"},
        {"LaunchImage", 1, portrait, phone5, "LaunchImage-700-568h"},
        {"LaunchImage", 1, portrait, phone4, "LaunchImage-700"},
        {"LaunchImage", 3, all, phone6, "LaunchImage-800-667h"},
        {"LaunchImage", 1, portrait, plus, "LaunchImage-800-Portrait-736h"},
        {"LaunchImage", 3, all, plus, "LaunchImage-800-Landscape-736h"},
        {"LaunchImage", 4, all, pad, "LaunchImage-700-Landscape"},
        {"LaunchImage", 1, all, other, "LaunchImage"},
        {"Default", 3, all, pad, "Default-Landscape"},
        {"Default", 2, all, pad, "Default-Portrait"},
        {"Default", 1, landscape, pad, "Default-Landscape"},
        {"Default", 3, portrait, pad, "Default-Portrait"},
        {"Default", 1, landscape, plus, "Default-Landscape-736h"},
        {"Default", 1, all, plus, "Default-736h"},
        {"Splash", 4, all, plus, "Splash-Landscape-736h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLTSplashScreen::launchImageName(c.base, c.orientation, c.mask, c.device),
                  c.name);
    }
}

TEST(SplashScreenRulesTest, FadeLengthAndWaitInWholeSeconds) {
    constexpr auto kUntilHidden = std::nullopt;
    // The longest wait a main loop can time: 2^32 - 1 milliseconds, in whole seconds.
    constexpr auto kLongest = 4294967s;
    const struct {
        const char* name;
        // SplashScreenDelay, FadeSplashScreenDuration and FadeSplashScreen as written, or none.
        const char* delay;
        const char* fadeDuration;
        const char* fade;
        bool manual;
        bool force;
        double fadeMs;
        std::optional<std::chrono::seconds> wait;
    } cases[] = {
        {"defaults", nullptr, nullptr, nullptr, false, false, 500, 2s},
        {"half a second written in seconds", nullptr, "0.5", nullptr, false, false, 500, 2s},
        {"30 is milliseconds", nullptr, "30", nullptr, false, false, 30, 2s},
        {"29 is seconds", nullptr, "29", nullptr, false, false, 29000, 0s},
        {"no fade", nullptr, nullptr, "false", false, false, 0, 3s},
        {"short delay", "900", nullptr, nullptr, false, false, 500, 0s},
        {"manual waits the fade", nullptr, "2500", nullptr, true, false, 2500, 2s},
        {"hide waits the fade", nullptr, "1500", nullptr, false, true, 1500, 1s},
        {"hide with the default fade", nullptr, nullptr, nullptr, false, true, 500, 0s},
        {"a negative fade is none", nullptr, "-2", nullptr, false, false, 0, 3s},
        {"a delay of 48 days", "4.2e9", nullptr, nullptr, false, false, 500, 4199999s},
        {"beyond 32-bit milliseconds", "4294970296", nullptr, nullptr, false, false, 500,
         kUntilHidden},
        {"beyond nanoseconds", "1e13", nullptr, nullptr, false, false, 500, kUntilHidden},
        {"beyond every integer", "1e30", nullptr, nullptr, false, false, 500, kUntilHidden},
        {"hide still fades after a delay too long", "1e30", nullptr, nullptr, false, true, 500, 0s},
        {"manual ignores a delay too long", "1e30", "2500", nullptr, true, false, 2500, 2s},
        {"an infinite fade is the longest", nullptr, "1e39", nullptr, false, true, 4294967295.0,
         kLongest},
        {"an infinite fade leaves no wait", nullptr, "1e39", nullptr, false, false, 4294967295.0,
         0s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences settings;
        const std::pair<const char*, const char*> written[] = {
            {"SplashScreenDelay", c.delay},
            {"FadeSplashScreenDuration", c.fadeDuration},
            {"FadeSplashScreen", c.fade},
            {"AutoHideSplashScreen", c.manual ? "false" : nullptr},
        };
        for (const auto& [key, value] : written) {
            if (value != nullptr) {
                setMarletSetting(settings, value, key);
            }
        }
        const auto timing = MLTSplashScreen::timingFromSettings(settings);
        EXPECT_EQ(MLTSplashScreen::fadeMilliseconds(timing), c.fadeMs);
        EXPECT_EQ(MLTSplashScreen::hideWait(timing, c.force), c.wait);
    }
}

// The two white styles need their exact spelling; other text, an empty string and an absent
// preference fall back to Gray.
TEST(SplashScreenRulesTest, IndicatorStyleNamesAreCaseSensitive) {
    EXPECT_EQ(MLTSplashScreen::indicatorStyle("whiteLarge"), ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(MLTSplashScreen::indicatorStyle("white"), ActivityIndicatorStyle::White);
    for (const char* other : {"WhiteLarge", "gray", ""}) {
        EXPECT_EQ(MLTSplashScreen::indicatorStyle(other), ActivityIndicatorStyle::Gray) << other;
    }
    EXPECT_EQ(MLTSplashScreen::indicatorStyle(std::nullopt), ActivityIndicatorStyle::Gray);
}

// The image covers the screen with its proportions kept. A 320 x 480 image is relatively wider
// than the 375 x 667 screen, so its height becomes 667 and its width about 444.7; a 400 x 1000 one
// gets width 375 and height 937.5. A portrait image on a sideways phone is turned a quarter, and a
// zero-sized image gives a zero frame.
TEST(SplashScreenRulesTest, ImageCoversTheViewOrMatchesTheScreen) {
    using K = MLTDeviceKind;
    const auto phone = kind({&K::iPhone, &K::iPhone6});
    const auto pad = kind({&K::iPad});
    const auto quarter = AffineTransform::rotation(std::numbers::pi / 2);
    const struct {
        const char* name;
        Size image;
        Size screen;
        int barOrientation;
        MLTDeviceKind device;
        bool before7;
        MLTSplashScreen::Layout layout;
    } cases[] = {
        {"screen-sized", {375, 667}, {375, 667}, 1, phone, false, {{}, {0, 0, 375, 667}}},
        {"screen-sized, old system",
         {375, 667},
         {375, 667},
         1,
         phone,
         true,
         {{}, {0, -20, 375, 667}}},
        {"wider image",
         {320, 480},
         {375, 667},
         1,
         phone,
         false,
         {{}, {0, 0, 667.0 * 320 / 480, 667}}},
        {"narrower image",
         {400, 1000},
         {375, 667},
         1,
         phone,
         false,
         {{}, {0, 0, 375, 375.0 * 1000 / 400}}},
        {"phone sideways", {375, 667}, {667, 375}, 3, phone, false, {quarter, {0, 0, 667, 375}}},
        {"pad sideways", {1024, 768}, {1024, 768}, 4, pad, false, {{}, {0, 0, 1024, 768}}},
        {"no image", {0, 0}, {375, 667}, 1, phone, false, {{}, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The final 20 is the distance the frame moves up when before7 is true, giving y = -20;
        // otherwise y stays 0.
        const auto layout = MLTSplashScreen::imageLayout(c.image, c.screen, c.screen,
                                                         c.barOrientation, c.device, c.before7, 20);
        EXPECT_EQ(layout.transform, c.layout.transform);
        EXPECT_DOUBLE_EQ(layout.frame.width, c.layout.frame.width);
        EXPECT_DOUBLE_EQ(layout.frame.height, c.layout.frame.height);
        EXPECT_EQ(layout.frame.y, c.layout.frame.y);
    }
}

// A game that starts with its splash screen, on a 4.7-inch phone with its launch image.
class SplashScreenTest : public ::testing::Test {
  protected:
    void start(std::string_view preferences = {}, std::string_view infoEntries = {},
               bool withImage = true) {
        game = std::make_unique<StartedGame>(
            fmt::format("{}{}", preferences, feature("SplashScreen", "MLTSplashScreen", true)),
            infoEntries, [withImage](SimPlatform& sim) {
                // This runs before the launch because the plugin looks for its image while the
                // game starts; Default-667h is the name for the simulated 375 x 667 phone.
                if (withImage) {
                    sim.views().addImage("Default-667h", {375, 667});
                }
            });
        plugin = game->plugin<MLTSplashScreen>("SplashScreen");
        ASSERT_TRUE(plugin);
    }
    void call(std::string_view action) { game->call(*plugin, action); }
    View& view() const { return *game->controller()->view(); }
    // Stays true during the fade, since the view is attached until the fade ends. After the
    // removal imageView() is null and the search is skipped.
    bool showing() const {
        const auto subviews = view().subviews();
        return plugin->imageView() &&
               std::find(subviews.begin(), subviews.end(), plugin->imageView()) != subviews.end();
    }
    void advance(std::chrono::milliseconds time) { game->sim.mainLoop().advance(time); }
    std::size_t transitions() const { return game->sim.views().transitions().size(); }

    // Exists before start() launches a game, so a warning logged during the launch is caught too.
    testing::LogCapture log;
    std::unique_ptr<StartedGame> game;
    std::shared_ptr<MLTSplashScreen> plugin;
};

TEST_F(SplashScreenTest, CoversTheViewFromStartWithTheImageAndASpinnerAndBlocksTouches) {
    start();
    ASSERT_TRUE(showing());
    EXPECT_TRUE(plugin->visible());
    const auto subviews = view().subviews();
    ASSERT_GE(subviews.size(), 3u);
    EXPECT_EQ(subviews[subviews.size() - 2], plugin->imageView());
    EXPECT_EQ(subviews.back(), plugin->activityView()) << "the spinner above the image";

    auto& image = dynamic_cast<ImageView&>(*plugin->imageView());
    ASSERT_TRUE(image.image());
    EXPECT_EQ(plugin->curImageName(), "Default-667h");
    EXPECT_EQ(plugin->imageView()->frame(), (Rect{0, 0, 375, 667}));

    auto& spinner = dynamic_cast<ActivityIndicatorView&>(*plugin->activityView());
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_EQ(spinner.style(), ActivityIndicatorStyle::Gray);
    // Centred at its own size: (375 - 20) / 2 = 177.5 and (667 - 20) / 2 = 323.5.
    EXPECT_EQ(plugin->activityView()->frame(), (Rect{177.5, 323.5, 20, 20}));
    EXPECT_EQ(plugin->activityView()->autoresizingMask(), 45u);

    EXPECT_FALSE(view().isUserInteractionEnabled());
    EXPECT_FALSE(game->controller()->shouldAutorotate()) << "a phone's image does not turn";
}

TEST_F(SplashScreenTest, HidesAfterThePageLoadsWithTheDelayThenTheFade) {
    start();
    game->engine().finishPageLoad();
    // Stops one millisecond short of the wait; the next step crosses it, which fixes the wait at
    // 2000 ms and not the unrounded 2500.
    advance(1999ms);
    EXPECT_EQ(transitions(), 0u) << "3000 - 500 ms waits 2 whole seconds";
    advance(1ms);
    ASSERT_EQ(transitions(), 1u);
    EXPECT_EQ(game->sim.views().transitions()[0].seconds, 0.5);
    // The alphas take their end value as soon as the transition starts, but the views stay
    // attached until its 500 ms are over.
    EXPECT_EQ(plugin->imageView()->alpha(), 0);
    EXPECT_EQ(plugin->activityView()->alpha(), 0);
    EXPECT_TRUE(showing()) << "fading";
    advance(500ms);
    EXPECT_FALSE(showing());
    EXPECT_FALSE(plugin->imageView());
    EXPECT_TRUE(plugin->destroyed());
    EXPECT_EQ(plugin->curImageName(), std::nullopt);
    EXPECT_TRUE(view().isUserInteractionEnabled());
    EXPECT_TRUE(game->controller()->shouldAutorotate());
    EXPECT_EQ(view().subviews().size(), 1u) << "only the web view is left";
}

TEST_F(SplashScreenTest, ItsGoingLetsTheInterfaceTakeTheOrientationAskedMeanwhile) {
    start(preference("AutoHideSplashScreen", "false") + preference("FadeSplashScreen", "false"));
    EXPECT_FALSE(game->controller()->shouldAutorotate());
    const int before = game->sim.application().rotationAttempts();
    call("hide");
    EXPECT_TRUE(game->controller()->shouldAutorotate());
    EXPECT_EQ(game->sim.application().rotationAttempts(), before + 1);
}

TEST_F(SplashScreenTest, WithoutAutoHideOnlyThePageHidesIt) {
    start(preference("AutoHideSplashScreen", "false"));
    game->engine().finishPageLoad();
    advance(10s);
    EXPECT_TRUE(showing());
    call("hide");
    // Gives the main loop a turn without moving the clock, which is enough for a wait of 0 s to
    // end.
    advance(0ms);
    EXPECT_EQ(transitions(), 1u) << "500 ms waits no whole second";
    advance(500ms);
    EXPECT_FALSE(showing());
}

TEST_F(SplashScreenTest, DelayTooLongToTimeStaysUntilThePageHidesIt) {
    start(preference("SplashScreenDelay", "1e13"));
    game->engine().finishPageLoad();
    advance(std::chrono::hours(24 * 365));
    EXPECT_TRUE(showing());
    EXPECT_EQ(transitions(), 0u);
    call("hide");
    advance(500ms);
    EXPECT_FALSE(showing());
}

TEST_F(SplashScreenTest, WithoutAutoHideOrFadeHideRemovesItAtOnce) {
    start(preference("AutoHideSplashScreen", "false") + preference("FadeSplashScreen", "false"));
    // With no wait and no fade, the view is already gone when the call returns, before the clock
    // moves.
    call("hide");
    EXPECT_FALSE(showing());
    EXPECT_EQ(transitions(), 0u);
}

TEST_F(SplashScreenTest, ALateTimerFindsTheViewsTornDownAndDoesNothing) {
    start(preference("AutoHideSplashScreen", "false") +
          preference("FadeSplashScreenDuration", "1.5"));
    call("hide");
    // The 1.5 s fade makes hide wait 1 s, so the fade runs from 1000 to 2500 ms. The second hide
    // comes at 1600 ms and its timer is due at 2600 ms, after the removal; the transition count
    // staying at 1 shows that it starts no fade.
    advance(1600ms);
    ASSERT_EQ(transitions(), 1u);
    call("hide");
    advance(1s);
    EXPECT_FALSE(showing());
    advance(5s);
    EXPECT_EQ(transitions(), 1u);
    EXPECT_TRUE(plugin->destroyed());
}

TEST_F(SplashScreenTest, ShowBuildsOnlyWhenGoneAndAPendingHideStillRemovesIt) {
    start(preference("AutoHideSplashScreen", "false"));
    const auto first = plugin->imageView();
    call("show");
    EXPECT_EQ(plugin->imageView(), first) << "already shown";

    // A show before the hide's timer builds nothing; the timer still fades and removes.
    call("hide");
    call("show");
    advance(1s);
    EXPECT_FALSE(showing());
    // The flag follows the last request and not the views: show was called after hide, so it is
    // true although the hide's timer has removed them.
    EXPECT_TRUE(plugin->visible());
    call("show");
    EXPECT_FALSE(showing()) << "visible already: a hide must come first";

    call("hide");
    advance(1s);
    call("show");
    ASSERT_TRUE(showing());
    EXPECT_NE(plugin->imageView(), first);
    EXPECT_FALSE(view().isUserInteractionEnabled());
}

TEST_F(SplashScreenTest, MissingImageIsLoggedOnceAndTheSplashStillHides) {
    start({}, {}, false);
    EXPECT_TRUE(showing()) << "the empty image view still covers the page";
    EXPECT_FALSE(view().isUserInteractionEnabled());
    game->controller()->viewDidLayoutSubviews();
    game->engine().finishPageLoad();
    // Long enough for the 2 s wait and the 500 ms fade together.
    advance(3s);
    EXPECT_FALSE(showing());
    int warnings = 0;
    for (const auto& line : log.lines()) {
        warnings += line == "WARNING: The splashscreen image named Default-667h was not found";
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(SplashScreenTest, SpinnerFollowsItsPreferences) {
    start(preference("TopActivityIndicator", "whiteLarge"));
    EXPECT_EQ(plugin->activityView()->frame(), (Rect{169, 315, 37, 37}));
    start(preference("ShowSplashScreenSpinner", "no"));
    // The spinner must not be attached, whether the plugin made one and left it out or made none.
    const auto subviews = view().subviews();
    EXPECT_EQ(std::find(subviews.begin(), subviews.end(), plugin->activityView()), subviews.end());
}

TEST_F(SplashScreenTest, TabletKeepsAutorotationAndItsImageTurnsWithIt) {
    game = std::make_unique<StartedGame>(
        feature("SplashScreen", "MLTSplashScreen", true),
        "<key>UISupportedInterfaceOrientations</key><array>"
        "<string>UIInterfaceOrientationPortrait</string>"
        "<string>UIInterfaceOrientationLandscapeLeft</string></array>",
        [](SimPlatform& sim) {
            sim.device().setUserInterfaceIdiom(1);
            sim.views().setMainScreenBounds({0, 0, 768, 1024});
            sim.views().addImage("Default-Portrait", {768, 1024});
            sim.views().addImage("Default-Landscape", {1024, 768});
        });
    plugin = game->plugin<MLTSplashScreen>("SplashScreen");
    EXPECT_EQ(plugin->curImageName(), "Default-Portrait");
    EXPECT_TRUE(game->controller()->shouldAutorotate());

    game->sim.device().setOrientation(4);
    game->controller()->view()->setFrame({0, 0, 1024, 768});
    EXPECT_EQ(plugin->curImageName(), "Default-Landscape");
}

TEST_F(SplashScreenTest, EverySettingOfTheViewsFrameLaysTheImageOutAgain) {
    game = std::make_unique<StartedGame>(feature("SplashScreen", "MLTSplashScreen", true), "",
                                         [](SimPlatform& sim) {
                                             sim.views().addImage("Default-667h", {400, 700});
                                         });
    plugin = game->plugin<MLTSplashScreen>("SplashScreen");
    const auto imageFrame = [this] { return plugin->imageView()->frame(); };
    // Covering the view: as high as the view, wider than it.
    EXPECT_EQ(imageFrame().height, 667);
    EXPECT_GT(imageFrame().width, 375);
    // Laid out below a bar, the window unchanged: the shorter view is covered across.
    game->controller()->view()->setFrame({0, 20, 375, 600});
    EXPECT_EQ(imageFrame().width, 375);
    EXPECT_EQ(imageFrame().height, 656.25);
    game->controller()->view()->setFrame({0, 0, 375, 667});
    EXPECT_EQ(imageFrame().height, 667);

    call("hide");
    advance(1s);
    game->controller()->view()->setFrame({0, 20, 375, 600});
    EXPECT_FALSE(plugin->imageView()) << "no longer observed once gone";
}

TEST_F(SplashScreenTest, LaunchImageFileAndStoryboardNameChooseTheImage) {
    // The extension is dropped and the rest serves as the base name. start() adds no image called
    // LaunchImage-800-667h, so curImageName() reports the chosen name even when no image is found.
    start({}, "<key>UILaunchImageFile</key><string>LaunchImage.png</string>");
    EXPECT_EQ(plugin->curImageName(), "LaunchImage-800-667h");

    game = std::make_unique<StartedGame>(
        feature("SplashScreen", "MLTSplashScreen", true),
        "<key>UILaunchStoryboardName</key><string>MLTLaunchScreen</string>", [](SimPlatform& sim) {
            sim.views().addImage("LaunchStoryboard", {100, 100});
        });
    plugin = game->plugin<MLTSplashScreen>("SplashScreen");
    EXPECT_EQ(plugin->curImageName(), "LaunchStoryboard");
    // The covering rule would make a 100 x 100 image 667 x 667 here; a storyboard image instead
    // gets the window's frame and leaves the filling to the content mode.
    EXPECT_EQ(plugin->imageView()->frame(), (Rect{0, 0, 375, 667})) << "the window's size";
    EXPECT_EQ(dynamic_cast<ImageView&>(*plugin->imageView()).contentMode(),
              ContentMode::ScaleAspectFill);
}

}  // namespace
}  // namespace marlet
