// What a person sees of the status bar, the splash screen and the orientation in the desktop
// host, checked on screenshots of the whole window (device pixels, scale 2).
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "marlet_run_fixture.h"
#include "png.h"
#include "sound_server.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// Each layer has its own pure colour, so a pixel tells what lies on top: red is the strip's
// configured background, blue the page, white or black the bar's clock and battery. The tests
// compare exact values, so a blended pixel matches none of them.
constexpr Png::Rgb kRed{255, 0, 0};
constexpr Png::Rgb kBlue{0, 0, 255};
constexpr Png::Rgb kWhite{255, 255, 255};
constexpr Png::Rgb kBlack{0, 0, 0};
// The status bar's strip, 20 points high.
constexpr int kBar = 40;

// The launch image's colour, unlike the page's blue and the strip's red, so that a single green
// pixel gives the splash away.
constexpr Png::Rgb kGreen{0, 255, 0};
constexpr char kSplashFeature[] =
    R"(<feature name="SplashScreen"><param name="ios-package" value="MLTSplashScreen" />)"
    R"(<param name="onload" value="true" /></feature>)";

// What a run of the screens fixture is given.
struct Screens {
    // XML put in place of the preferences marker in config.xml. Designated initialisers must
    // follow the order in which the fields are declared, so moving a field here breaks the tests
    // that set it.
    std::string preferences{};
    // The page's commands: its fragment.
    std::string commands{};
    // XML as well. Several features are joined into one string, as the splash and orientation
    // features are in the test that locks while the splash shows.
    std::string features{};
    // A pattern for the printed line that ends the run. It also decides the moment of the
    // screenshot, so an earlier line such as "^Page loaded" catches the splash still up.
    std::string until = "^E2E heard";
    // A launch image for the phone, all green.
    bool launchImage = false;
    // The status bar's feature is marked to start at launch.
    bool statusBarOnload = true;
    Engine engine = kModern;
    // The X display of a run a test acts on, or none: headless.
    std::string display{};
};

// Paints a whole image in one colour. Cairo takes channels from 0 to 1, hence the division by
// 255.0, and RGB24 has no alpha, so the image is opaque. The surface is released last because it
// must outlive both the drawing context and the writing of the file.
void writeSolidPng(const fs::path& file, int width, int height, Png::Rgb colour) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

// Turns a Screens value into one run of the program: a fresh copy of the fixture has its markers
// replaced, a launch image is added if asked for, and the program runs until the chosen line.
// Tests then check the printed lines and the pixels of screenshot().
class ScreensTest : public MarletRunTest {
  protected:
    // Runs the screens fixture until the line (by default, until the page has reported); the
    // screenshot is then taken.
    ProcessResult runScreens(const Screens& screens, const LineHandler& onLine = {}) {
        // A test may run the fixture more than once. The copy edited for the last run has lost its
        // markers, so the replacements below need a new one.
        fs::remove_all(temp_ / "app");
        const fs::path appDir = onEngine(app("screens"), screens.engine);
        replaceIn(appDir / "config.xml", "<!-- preferences -->", screens.preferences);
        replaceIn(appDir / "config.xml", "<!-- features -->", screens.features);
        replaceIn(appDir / "config.xml", "<!-- status bar onload -->",
                  screens.statusBarOnload ? R"(<param name="onload" value="true" />)" : "");
        // The quotes belong to the searched text, so the whole attribute value is replaced:
        // "StatusBar.hide" gives "index.html#StatusBar.hide". With no commands the address ends in
        // a bare "#".
        replaceIn(appDir / "config.xml", "\"index.html\"",
                  "\"index.html#" + screens.commands + "\"");
        // 750 by 1334 pixels at scale 2 are the phone's 375 by 667 points, so the image covers the
        // window without a margin.
        if (screens.launchImage) {
            writeSolidPng(appDir / "Default-667h@2x.png", 750, 1334, kGreen);
        }
        return run(appDir, {"--until", screens.until, "--screenshot", screenshot().string()},
                   screens.display, onLine);
    }
    // For tests that set only these two; everything else keeps the defaults of Screens, such as
    // the modern engine and the status bar started at launch.
    ProcessResult runScreens(const std::string& preferences, const std::string& commands) {
        return runScreens(Screens{.preferences = preferences, .commands = commands});
    }
    // Every run writes to this one path, so a test that runs twice has to examine the first
    // picture before it starts the second run.
    fs::path screenshot() const { return temp_ / "screen.png"; }
};

TEST_F(ScreensTest, StatusBarStripHasTheConfiguredColourAndThePageStartsBelowIt) {
    const ProcessResult result =
        runScreens(R"(<preference name="StatusBarOverlaysWebView" value="false" />
                      <preference name="StatusBarBackgroundColor" value="#FF0000" />
                      <preference name="StatusBarStyle" value="lightcontent" />)",
                   "");
    EXPECT_EQ(result.exitCode, 0);
    // 667 points of window less the strip's 20 leave 647 for the page.
    EXPECT_TRUE(result.printed("E2E size 375x647"));
    EXPECT_TRUE(result.printed("E2E heard true"));

    // The size is asserted, not just expected, because the pixel positions and row ranges below
    // have meaning only in a picture of 750 by 1334.
    const Png png(screenshot());
    ASSERT_EQ(png.width(), 750);
    ASSERT_EQ(png.height(), 1334);
    // The strip: the bar's colour under light content, then the page right below it.
    EXPECT_EQ(png.at(1, 1), kRed);
    // Row 39 is the strip's last and row 40 the page's first, so these two checks pin the edge to
    // the pixel. Column 749 shows that the strip reaches the right side.
    EXPECT_EQ(png.at(749, kBar - 1), kRed);
    EXPECT_EQ(png.at(1, kBar), kBlue);
    EXPECT_EQ(png.at(749, 1333), kBlue);
    // The two numbers are a range of rows whose end is left out: 0 to 39 here. The threshold only
    // shows that content is drawn, whatever the time on the clock.
    EXPECT_GT(png.count(kWhite, 0, kBar), 100) << "the clock and the battery in white";
    EXPECT_EQ(png.count(kBlack, 0, kBar), 0);
    EXPECT_EQ(png.count(kRed, kBar, png.height()), 0);
}

// Where the page lays itself out, on both engines: their web views are sized apart.
class ScreensOnEachEngineTest : public ScreensTest, public ::testing::WithParamInterface<Engine> {};

// The strip has to come from config.xml alone: neither a start at launch nor a call from the page
// prompts it. If it were set up only on the first call, the page would report 667 points instead
// of 647.
TEST_P(ScreensOnEachEngineTest, PageThatNeverCallsTheStatusBarStillStartsBelowItsConfiguredStrip) {
    // The feature is not marked onload and the page only logs through marlet.exec.
    const ProcessResult result = runScreens({
        .preferences = R"(<preference name="StatusBarOverlaysWebView" value="false" />
                          <preference name="StatusBarBackgroundColor" value="#FF0000" />)",
        .commands = "quiet",
        .statusBarOnload = false,
        .engine = GetParam(),
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E size 375x647"));
    // Nothing follows the space, where the first test expects "true": the quiet page has no status
    // bar answer to report.
    EXPECT_TRUE(result.printed("E2E heard "));

    const Png png(screenshot());
    ASSERT_EQ(png.width(), 750);
    ASSERT_EQ(png.height(), 1334);
    EXPECT_EQ(png.at(1, 1), kRed);
    EXPECT_EQ(png.at(749, kBar - 1), kRed);
    EXPECT_EQ(png.at(1, kBar), kBlue);
    EXPECT_GT(png.count(kBlack, 0, kBar), 100) << "the clock and the battery, dark by default";
    EXPECT_EQ(png.count(kRed, kBar, png.height()), 0);
}

TEST_F(ScreensTest, OverlayingPageLiesUnderTheStripAndAHiddenBarLeavesItAlone) {
    // StatusBarOverlaysWebView is left out, so this also fixes the default: the bar overlays, the
    // page gets all 667 points, and the configured red is not drawn.
    const ProcessResult overlaid =
        runScreens(R"(<preference name="StatusBarBackgroundColor" value="#FF0000" />)", "");
    EXPECT_TRUE(overlaid.printed("E2E size 375x667"));
    const Png under(screenshot());
    EXPECT_EQ(under.at(1, 1), kBlue);
    EXPECT_GT(under.count(kBlack, 0, kBar), 100) << "dark content over the page";
    EXPECT_EQ(under.count(kRed, 0, under.height()), 0) << "no background view while overlaying";

    // With overlaying off, a visible bar would take 20 points from the page. Hiding it has to give
    // them back, so the size is 667 again and not 647.
    const ProcessResult hidden = runScreens(
        R"(<preference name="StatusBarOverlaysWebView" value="false" />)", "StatusBar.hide");
    EXPECT_TRUE(hidden.printed("E2E size 375x667"));
    EXPECT_TRUE(hidden.printed("E2E heard true false"));
    const Png alone(screenshot());
    // All 1,000,500 pixels must be blue, which rules out a leftover strip as well as a single
    // pixel of the clock or battery.
    EXPECT_EQ(alone.count(kBlue, 0, alone.height()), 750 * 1334) << "the page only";
}

TEST_F(ScreensTest, PageRecoloursAndRestylesTheBar) {
    // Commas separate the commands and a colon precedes an argument. The colour's "#" is written
    // as %23 because the commands themselves travel in the address's fragment.
    const ProcessResult result =
        runScreens(R"(<preference name="StatusBarOverlaysWebView" value="false" />)",
                   "StatusBar.backgroundColorByHexString:%2300FF00,StatusBar.styleLightContent");
    EXPECT_EQ(result.exitCode, 0);
    const Png png(screenshot());
    // The outer parentheses are needed: the preprocessor would otherwise take the commas between
    // the braces for further arguments of the macro.
    EXPECT_EQ(png.at(1, 1), (Png::Rgb{0, 255, 0}));
    EXPECT_GT(png.count(kWhite, 0, kBar), 100);
}

TEST_F(ScreensTest, SplashCoversThePageUntilItLoadsAndIsGoneAfterDelayAndFade) {
    // The fade starts a whole second after the load (2000 - 1000 ms) and lasts a second.
    const Screens splash{
        .preferences = R"(<preference name="SplashScreenDelay" value="2000" />
                          <preference name="FadeSplashScreenDuration" value="1000" />)",
        .features = kSplashFeature,
        .until = "^Page loaded",
        .launchImage = true,
    };
    // The run ends at the "Page loaded" line, a second before the fade begins, so the splash must
    // still be fully opaque and cover the blue page.
    const ProcessResult loading = runScreens(splash);
    EXPECT_EQ(loading.exitCode, 0);
    const Png covered(screenshot());
    EXPECT_EQ(covered.at(10, 600), kGreen);
    EXPECT_EQ(covered.at(740, 1330), kGreen);
    EXPECT_EQ(covered.count(kBlue, 0, covered.height()), 0) << "nothing of the page shows";
    EXPECT_GT(covered.count(kBlack, 0, kBar), 100) << "the status bar over the splash";
    // The gray spinner in the middle.
    EXPECT_NE(covered.at(375, 667 - 12), kGreen);

    // The wait of 3000 ms outlasts the 2000 ms in which the splash waits and fades, so the page
    // reports only after it has gone.
    Screens later = splash;
    later.commands = "wait:3000";
    later.until = "^E2E heard";
    const ProcessResult loaded = runScreens(later);
    EXPECT_EQ(loaded.exitCode, 0);
    const Png gone(screenshot());
    EXPECT_EQ(gone.count(kGreen, 0, gone.height()), 0);
    // The count above finds only pure green and would miss a splash caught halfway through its
    // fade. Blue in the very centre rules that out, and the spinner too.
    EXPECT_EQ(gone.at(375, 667), kBlue);
}

TEST_F(ScreensTest, SplashThatDoesNotHideByItselfStaysUntilThePageHidesIt) {
    // The page waits 1500 ms in the first run to give a splash that hides by itself time to go.
    // With fading off, the second run's picture cannot catch a half-transparent image after the
    // hide.
    Screens staying{
        .preferences = R"(<preference name="AutoHideSplashScreen" value="false" />
                          <preference name="FadeSplashScreen" value="false" />)",
        .commands = "wait:1500",
        .features = kSplashFeature,
        .launchImage = true,
    };
    EXPECT_EQ(runScreens(staying).exitCode, 0);
    EXPECT_EQ(Png(screenshot()).at(10, 600), kGreen);

    staying.commands = "SplashScreen.hide";
    EXPECT_EQ(runScreens(staying).exitCode, 0);
    const Png hidden(screenshot());
    EXPECT_EQ(hidden.count(kGreen, 0, hidden.height()), 0);
}

// There is no onload parameter here, unlike in the splash screen's feature: the plugin is not
// marked to start at launch.
constexpr char kOrientationFeature[] =
    R"(<feature name="ScreenOrientation"><param name="ios-package" value="MLTOrientation" />)"
    R"(</feature>)";

TEST_F(ScreensTest, LandscapeLockTurnsTheWindowAndUnlockTurnsItBack) {
    const ProcessResult locked = runScreens({
        .preferences = R"(<preference name="StatusBarOverlaysWebView" value="false" />
                          <preference name="StatusBarBackgroundColor" value="#FF0000" />)",
        .commands = "ScreenOrientation.screenOrientation:8",
        .features = kOrientationFeature,
    });
    EXPECT_EQ(locked.exitCode, 0);
    // Turned, the window is 667 by 375 points, and the strip still takes 20 of the height: 375 -
    // 20 = 355.
    EXPECT_TRUE(locked.printed("E2E size 667x355")) << "a landscape page below the bar";
    EXPECT_TRUE(locked.printed("E2E turns 90"));
    const Png landscape(screenshot());
    ASSERT_EQ(landscape.width(), 1334);
    ASSERT_EQ(landscape.height(), 750);
    // The bar spans the landscape width, its colour behind it; the page fills the rest.
    EXPECT_EQ(landscape.at(1333, 1), kRed);
    EXPECT_EQ(landscape.at(1333, kBar), kBlue);
    EXPECT_EQ(landscape.at(1, 749), kBlue);
    EXPECT_EQ(landscape.count(kRed, kBar, landscape.height()), 0);

    // This run sets no preferences, so the bar overlays and the upright page has 667 points, not
    // 647. Both turns are reported in order: 90 for the lock, 0 for the unlock.
    const ProcessResult unlocked = runScreens({
        .commands = "ScreenOrientation.screenOrientation:8,ScreenOrientation.screenOrientation:15",
        .features = kOrientationFeature,
    });
    EXPECT_EQ(unlocked.exitCode, 0);
    EXPECT_TRUE(unlocked.printed("E2E size 375x667"));
    EXPECT_TRUE(unlocked.printed("E2E turns 90 0"));
    const Png portrait(screenshot());
    EXPECT_EQ(portrait.width(), 750);
    EXPECT_EQ(portrait.height(), 1334);
}

TEST_P(ScreensOnEachEngineTest, ClickOnTheStripScrollsThePageToItsTopOnlyWhenConfigured) {
    // The click needs a display the test can reach, so it starts its own server, with room for the
    // window of 750 by 1334. The connection is declared after the server and is therefore closed
    // before it.
    const auto xvfb = XvfbServer::start(800, 1400);
    XDisplay display(xvfb->display());
    const struct {
        const char* preferences;
        const char* scrolled;
    } cases[] = {
        {R"(<preference name="StatusBarDefaultScrollToTop" value="true" />)", "E2E scrolled 0"},
        {"", "E2E scrolled 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferences);
        // The page scrolls down by 1000 and prints its mark, on which the handler clicks. The wait
        // of 2000 ms leaves time for the click to take effect before the page reports its
        // position.
        const ProcessResult result = runScreens({.preferences = c.preferences,
                                                 .commands = "scroll:1000,mark:scrolled,wait:2000",
                                                 .engine = GetParam(),
                                                 .display = xvfb->display()},
                                                [&](std::string_view line) {
                                                    if (line == "E2E mark scrolled") {
                                                        const std::optional<Window> window =
                                                            display.findWindow("Marlet E2E");
                                                        // A failed assertion leaves only this handler, not
                                                        // the test, but that is enough to keep the missing
                                                        // window from being used in the next line.
                                                        ASSERT_TRUE(window.has_value());
                                                        display.click(*window, 300, 10);
                                                    }
                                                });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.printed(c.scrolled));
        // The bar overlays by default, so the page lies under the clicked spot and receives the
        // tap even when the click also scrolls it.
        EXPECT_TRUE(result.printed(R"(E2E heard true {"type":"tap"})"))
            << "the page hears the tap either way";
    }
}

TEST_P(ScreensOnEachEngineTest, TurnedWindowTakesExactlyTheTurnedSizeWithThePageFillingIt) {
    // The page under the bar, as most games have it: nothing but the page below the strip.
    const ProcessResult locked = runScreens({
        .commands = "ScreenOrientation.screenOrientation:8",
        .features = kOrientationFeature,
        .engine = GetParam(),
    });
    EXPECT_EQ(locked.exitCode, 0);
    EXPECT_TRUE(locked.printed("E2E size 667x375"));
    const Png landscape(screenshot());
    ASSERT_EQ(landscape.width(), 1334);
    ASSERT_EQ(landscape.height(), 750);
    // The strip is left out because the clock and battery cover parts of the page there. Below it
    // all 1334 * 710 = 947,140 pixels must be blue, so a window even one pixel too large or a page
    // too small fails.
    EXPECT_EQ(landscape.count(kBlue, kBar, landscape.height()), 1334 * (750 - kBar))
        << "no band of the window's ground";

    // The wait of 500 ms lets the first turn happen before the second is asked for; the page has
    // to report both, 90 and then 0.
    const ProcessResult back = runScreens({
        .commands = "ScreenOrientation.screenOrientation:8,wait:500,"
                    "ScreenOrientation.screenOrientation:1",
        .features = kOrientationFeature,
        .engine = GetParam(),
    });
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_TRUE(back.printed("E2E size 375x667"));
    EXPECT_TRUE(back.printed("E2E turns 90 0"));
    const Png portrait(screenshot());
    ASSERT_EQ(portrait.width(), 750);
    ASSERT_EQ(portrait.height(), 1334);
    EXPECT_EQ(portrait.count(kBlue, kBar, portrait.height()), 750 * (1334 - kBar));
}

TEST_F(ScreensTest, LandscapeLockAskedWhileTheSplashShowsIsTakenWhenItGoes) {
    // The splash holds the phone's interface still; it is gone about 1.5 s after the load.
    const ProcessResult result = runScreens({
        .preferences = R"(<preference name="SplashScreenDelay" value="2000" />)",
        .commands = "ScreenOrientation.screenOrientation:8,wait:3000",
        .features = std::string(kSplashFeature) + kOrientationFeature,
        .launchImage = true,
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E size 667x375"));
    EXPECT_TRUE(result.printed("E2E turns 90"));
    const Png landscape(screenshot());
    EXPECT_EQ(landscape.width(), 1334);
    EXPECT_EQ(landscape.height(), 750);
    EXPECT_EQ(landscape.count(kGreen, 0, landscape.height()), 0) << "the splash is gone";
}

constexpr char kAudioFeature[] =
    R"(<feature name="AudioRoute"><param name="ios-package" value="AudioRoute" /></feature>)";

TEST_P(ScreensOnEachEngineTest, AudioRouteNamesTheSoundServersOutputAndReportsItsChanges) {
    SoundServer server(temp_ / "pulse", {{"speaker", "speaker"}, {"headphones", "headphone"}});
    ASSERT_EQ(server.pactl({"set-default-sink", "headphones"}), 0);
    // Once the page listens, the person moves the sound to the other output.
    bool moved = false;
    const ProcessResult result = runScreens(
        {.commands = "AudioRoute.setRouteChangeCallback,AudioRoute.currentOutputs,mark:listening,"
                     "wait:2000,AudioRoute.currentOutputs",
         .features = kAudioFeature,
         .engine = GetParam()},
        [&](std::string_view line) {
            // The flag limits the move to the first such line, so the sound server sees one
            // change.
            if (!moved && line == "E2E mark listening") {
                moved = true;
                server.pactl({"set-default-sink", "speaker"});
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("Initializing AudioRoute plugin"));
    EXPECT_TRUE(result.printed("Audio device route changed!"));
    // Answers are listed in the order they came, "=" before a result and "!" before an error. The
    // callback's only entry stands between the two queries: registering it gives no answer by
    // itself, the change does.
    EXPECT_TRUE(result.printed(
        "E2E results currentOutputs=[\"headphones\"] "
        "setRouteChangeCallback=\"route-config-change\" currentOutputs=[\"builtin-speaker\"]"));
}

TEST_P(ScreensOnEachEngineTest, AudioRouteOverrideMovesTheSoundToTheSpeakerAndBack) {
    SoundServer server(temp_ / "pulse", {{"headphones", "headphone"}, {"speaker", "speaker"}});
    ASSERT_EQ(server.pactl({"set-default-sink", "headphones"}), 0);
    const ProcessResult result = runScreens({
        .commands = "AudioRoute.setRouteChangeCallback,AudioRoute.overrideOutput:speaker,wait:1000,"
                    "AudioRoute.currentOutputs,AudioRoute.overrideOutput:Speaker,wait:1000,"
                    "AudioRoute.currentOutputs,AudioRoute.overrideOutput:null",
        .features = kAudioFeature,
        .engine = GetParam(),
    });
    EXPECT_EQ(result.exitCode, 0);
    // The argument's case matters: "speaker" moves the sound to the speaker, while "Speaker" ends
    // the override and the headphones are back. Both moves are reported as "override", and a null
    // argument is answered with an error.
    EXPECT_TRUE(
        result.printed("E2E results overrideOutput=null setRouteChangeCallback=\"override\" "
                       "currentOutputs=[\"builtin-speaker\"] overrideOutput=null "
                       "setRouteChangeCallback=\"override\" currentOutputs=[\"headphones\"] "
                       "overrideOutput!\"'output' was null\""));
}

// The page overrides the route to the speaker, the person does something, the page undoes the
// override, the person moves the sound again: the undo's answer and the last change's reason must
// be true to what the sound server did.
TEST_F(ScreensTest, AudioRouteUndoingTheOverrideAnswersWhatTheSoundServerDid) {
    struct Case {
        const char* name;
        // The order counts where a case unloads a module by number: the headphones come first and
        // so are module 1.
        std::vector<SoundServer::Sink> sinks;
        // Arguments for pactl, standing for what the person does: these are run at the page's
        // "overridden" mark, the next ones at its "undone" mark.
        std::vector<std::string> whileOverridden;
        std::vector<std::string> afterTheUndo;
        const char* results;
    };
    const Case cases[] = {
        // The headphones go (with -n the sinks' modules follow the protocol's: they are module
        // 1), so the undo is refused; then the sound moves to the television.
        {"refused",
         {{"headphones", "headphone"}, {"speaker", "speaker"}, {"tv", "tv"}},
         {"unload-module", "1"},
         {"set-default-sink", "tv"},
         "E2E results overrideOutput=null setRouteChangeCallback=\"override\" "
         "overrideOutput!\"No such entity\" setRouteChangeCallback=\"route-config-change\""},
        // The person moves the sound back to the headphones first, so the undo has nothing to
        // change; the move to the speaker after it is theirs, not the page's.
        {"already in use",
         {{"headphones", "headphone"}, {"speaker", "speaker"}},
         {"set-default-sink", "headphones"},
         {"set-default-sink", "speaker"},
         "E2E results overrideOutput=null setRouteChangeCallback=\"override\" "
         "setRouteChangeCallback=\"route-config-change\" overrideOutput=null "
         "setRouteChangeCallback=\"route-config-change\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The position in the array names the folder, "pulse-0" and then "pulse-1", so each case
        // has a server folder of its own. This works only while the loop goes by reference: a copy
        // would not lie inside the array.
        SoundServer server(temp_ / ("pulse-" + std::to_string(&test - cases)), test.sinks);
        ASSERT_EQ(server.pactl({"set-default-sink", "headphones"}), 0);
        // The first wait lets the override take hold before the person acts, the second lets that
        // action arrive before the undo, and the last leaves time for the final change to be
        // reported.
        const ProcessResult result = runScreens(
            {.commands = "AudioRoute.setRouteChangeCallback,AudioRoute.overrideOutput:speaker,"
                         "wait:1000,mark:overridden,wait:1000,AudioRoute.overrideOutput:default,"
                         "mark:undone,wait:1500",
             .features = kAudioFeature},
            [&](std::string_view line) {
                if (line == "E2E mark overridden") {
                    server.pactl(test.whileOverridden);
                } else if (line == "E2E mark undone") {
                    server.pactl(test.afterTheUndo);
                }
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.printed(test.results));
    }
}

TEST_F(ScreensTest, AudioRouteWithoutASoundServerStillAnswers) {
    // PulseAudio clients take their server's address from this variable, and the program inherits
    // it. No socket exists at this path, so connecting fails even on a machine with a running
    // sound server.
    setenv("PULSE_SERVER", ("unix:" + (temp_ / "none").string()).c_str(), 1);
    const ProcessResult result = runScreens({
        .commands = "AudioRoute.currentOutputs,AudioRoute.overrideOutput:speaker",
        .features = kAudioFeature,
    });
    // The variable belongs to the whole test process, so it is removed before the checks and does
    // not reach the tests that run later.
    unsetenv("PULSE_SERVER");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(
        "E2E results currentOutputs=[] overrideOutput!\"There is no sound server.\""));
    // Two commands meet the missing server, but the log may mention it only once.
    std::size_t lines = 0;
    for (std::size_t at = result.out.find("Audio route: no sound server"); at != std::string::npos;
         at = result.out.find("Audio route: no sound server", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u);
}

TEST_F(ScreensTest, ExampleGameShowsItsLaunchImageThenItsTitleBelowItsStatusBar) {
    // The launch image's star, and the game's status-bar colour (#1B2838) under white content.
    constexpr Png::Rgb kStar{255, 213, 79};
    // The same colour in decimal: 1B is 27, 28 is 40 and 38 is 56.
    constexpr Png::Rgb kBarColour{27, 40, 56};
    const fs::path launching = temp_ / "launching.png";
    const ProcessResult ready =
        run(EXAMPLE_GAME, {"--until", "^Game ready$", "--screenshot", launching.string()});
    EXPECT_EQ(ready.exitCode, 0);
    const Png splash(launching);
    EXPECT_EQ(splash.at(375, 230), kStar);
    EXPECT_EQ(splash.at(1, 1), kBarColour);
    EXPECT_GT(splash.count(kWhite, 0, kBar), 100);

    // The splash is gone 1.3 s after the load (1500 ms, its 300 ms fade included).
    const fs::path playing = temp_ / "title.png";
    // No line to wait for is given, so the program runs for the 5 seconds allowed and still ends
    // with 0. That is well past the end of the splash.
    const ProcessResult title =
        run(EXAMPLE_GAME, {"--timeout", "5", "--screenshot", playing.string()});
    EXPECT_EQ(title.exitCode, 0);
    const Png page(playing);
    // Only rows 0 to 332 are searched, the top quarter of 1334. The star was found at row 230, so
    // a launch image still showing would be noticed there.
    EXPECT_EQ(page.count(kStar, 0, page.height() / 4), 0) << "no launch image left";
    EXPECT_EQ(page.at(1, 1), kBarColour);
    EXPECT_GT(page.count({232, 238, 245}, kBar, page.height()), 1000) << "the title's text";
}

// Runs each of these tests on both engines, with the engine's name as the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, ScreensOnEachEngineTest, ::testing::Values(kModern, kFallback),
                         [](const auto& engine) { return std::string(engine.param.name); });

}  // namespace
}  // namespace marlet::testing
