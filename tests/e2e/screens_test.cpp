// What a person sees of the status bar, the splash screen and the orientation in the desktop
// host, checked on screenshots of the whole window (device pixels, scale 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "marlet_run_fixture.h"
#include "png.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

constexpr Png::Rgb kRed{255, 0, 0};
constexpr Png::Rgb kBlue{0, 0, 255};
constexpr Png::Rgb kWhite{255, 255, 255};
constexpr Png::Rgb kBlack{0, 0, 0};
// The status bar's strip, 20 points high.
constexpr int kBar = 40;

class ScreensTest : public MarletRunTest {
  protected:
    // Runs the screens fixture with the preferences and the page's commands (its fragment)
    // until the page has reported; the screenshot is then taken.
    ProcessResult runScreens(const std::string& preferences, const std::string& commands) {
        fs::remove_all(temp_ / "app");
        const fs::path appDir = app("screens");
        replaceIn(appDir / "config.xml", "<!-- preferences -->", preferences);
        replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#" + commands + "\"");
        return run(appDir, {"--until", "^E2E heard", "--screenshot", screenshot().string()});
    }
    fs::path screenshot() const { return temp_ / "screen.png"; }
};

TEST_F(ScreensTest, StatusBarStripHasTheConfiguredColourAndThePageStartsBelowIt) {
    const ProcessResult result =
        runScreens(R"(<preference name="StatusBarOverlaysWebView" value="false" />
                      <preference name="StatusBarBackgroundColor" value="#FF0000" />
                      <preference name="StatusBarStyle" value="lightcontent" />)",
                   "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E size 375x647"));
    EXPECT_TRUE(result.printed("E2E heard true"));

    const Png png(screenshot());
    ASSERT_EQ(png.width(), 750);
    ASSERT_EQ(png.height(), 1334);
    // The strip: the bar's colour under light content, then the page right below it.
    EXPECT_EQ(png.at(1, 1), kRed);
    EXPECT_EQ(png.at(749, kBar - 1), kRed);
    EXPECT_EQ(png.at(1, kBar), kBlue);
    EXPECT_EQ(png.at(749, 1333), kBlue);
    EXPECT_GT(png.count(kWhite, 0, kBar), 100) << "the clock and the battery in white";
    EXPECT_EQ(png.count(kBlack, 0, kBar), 0);
    EXPECT_EQ(png.count(kRed, kBar, png.height()), 0);
}

TEST_F(ScreensTest, OverlayingPageLiesUnderTheStripAndAHiddenBarLeavesItAlone) {
    const ProcessResult overlaid =
        runScreens(R"(<preference name="StatusBarBackgroundColor" value="#FF0000" />)", "");
    EXPECT_TRUE(overlaid.printed("E2E size 375x667"));
    const Png under(screenshot());
    EXPECT_EQ(under.at(1, 1), kBlue);
    EXPECT_GT(under.count(kBlack, 0, kBar), 100) << "dark content over the page";
    EXPECT_EQ(under.count(kRed, 0, under.height()), 0) << "no background view while overlaying";

    const ProcessResult hidden = runScreens(
        R"(<preference name="StatusBarOverlaysWebView" value="false" />)", "StatusBar.hide");
    EXPECT_TRUE(hidden.printed("E2E size 375x667"));
    EXPECT_TRUE(hidden.printed("E2E heard true false"));
    const Png alone(screenshot());
    EXPECT_EQ(alone.count(kBlue, 0, alone.height()), 750 * 1334) << "the page only";
}

TEST_F(ScreensTest, PageRecoloursAndRestylesTheBar) {
    const ProcessResult result =
        runScreens(R"(<preference name="StatusBarOverlaysWebView" value="false" />)",
                   "StatusBar.backgroundColorByHexString:%2300FF00,StatusBar.styleLightContent");
    EXPECT_EQ(result.exitCode, 0);
    const Png png(screenshot());
    EXPECT_EQ(png.at(1, 1), (Png::Rgb{0, 255, 0}));
    EXPECT_GT(png.count(kWhite, 0, kBar), 100);
}

}  // namespace
}  // namespace marlet::testing
