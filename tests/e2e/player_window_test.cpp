// The player's window (marlet run --player, as a game's package starts it): the page takes the
// window's size, the interface follows its aspect, the size and full screen are remembered, and
// no simulated phone status bar is drawn.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marlet_run_fixture.h"
#include "png.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

constexpr Png::Rgb kPage{0x30, 0x60, 0xc0};

class PlayerWindowTest : public MarletRunTest {
  protected:
    std::filesystem::path playerApp(const std::string& size) {
        const auto appDir = app("player");
        replaceIn(appDir / "config.xml", "<!-- preferences -->",
                  "<preference name=\"PlayerWindowSize\" value=\"" + size + "\" />");
        return appDir;
    }

    // Runs until the page says it has the size; the screenshot is the whole window's.
    Png play(const std::filesystem::path& appDir, const std::string& expected,
             std::vector<std::string> options = {}) {
        const auto shot = temp_ / ("shot-" + std::to_string(++runs_) + ".png");
        options.insert(options.end(), {"--player", "--until", "Size " + expected + "$",
                                       "--screenshot", shot.string()});
        auto result = run(appDir, options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return Png(shot);
    }

    int runs_ = 0;
};

TEST_F(PlayerWindowTest, ThePageTakesTheWindowsSizeAndTheInterfaceItsAspect) {
    struct Case {
        std::string configured;
        std::string pageSays;
        int width;
        int height;
    };
    for (const Case& test : std::vector<Case>{{"800x600", "800x600 at 0", 800, 600},
                                              {"450x800", "450x800 at 0", 450, 800}}) {
        std::filesystem::remove_all(temp_ / "app");
        std::filesystem::remove_all(dataDir());
        const Png shot = play(playerApp(test.configured), test.pageSays);
        EXPECT_EQ(shot.width(), test.width) << test.configured;
        EXPECT_EQ(shot.height(), test.height) << test.configured;
        // The page from the top row to the bottom one: no status bar, no empty band.
        for (int y : {0, test.height / 2, test.height - 1}) {
            EXPECT_EQ(shot.at(test.width / 2, y), kPage) << test.configured << " row " << y;
        }
    }
}

// The fixture styles the bar and lays the page out below it, as the example game does: the bar
// still shows only once the page shows it.
TEST_F(PlayerWindowTest, TheStatusBarShowsOnlyWhenThePageShowsIt) {
    const auto appDir = playerApp("800x600");
    replaceIn(appDir / "www/index.html", "document.addEventListener('deviceready', report);",
              "document.addEventListener('deviceready', () => {"
              " report(); marlet.exec(null, null, 'StatusBar', 'show', []); });");
    const Png shot = play(appDir, "800x580 at 0");
    EXPECT_NE(shot.at(400, 0), kPage);
    EXPECT_EQ(shot.at(400, 20), kPage);
}

TEST_F(PlayerWindowTest, SizeAndFullScreenAreRememberedForTheNextRun) {
    play(playerApp("640x480"), "640x480 at 0");
    // The player's own choice wins over the configured first size.
    replaceIn(temp_ / "app/config.xml", "640x480", "900x500");
    EXPECT_EQ(play(temp_ / "app", "640x480 at 0").width(), 640);

    const Png full = play(temp_ / "app", "1920x1080 at 0", {"--fullscreen"});
    EXPECT_EQ(full.width(), 1920);
    EXPECT_EQ(full.height(), 1080);
    EXPECT_EQ(full.at(960, 0), kPage);
    EXPECT_EQ(play(temp_ / "app", "1920x1080 at 0").height(), 1080);
}

// As a person does it: dragging the window's corner turns the interface when the aspect changes,
// and F11 goes full screen and back.
TEST_F(PlayerWindowTest, ResizingTurnsTheInterfaceAndF11GoesFullScreen) {
    const auto xvfb = XvfbServer::start(1920, 1080);
    XDisplay display(xvfb->display());
    std::optional<Window> window;
    const std::vector<std::string> steps = {"Size 800x600 at 90", "Size 500x700 at 0",
                                            "Size 900x500 at 90", "Size 1920x1080 at 90",
                                            "Size 900x500 at 90"};
    std::size_t step = 0;
    const auto appDir = playerApp("800x600");
    replaceIn(appDir / "Info.plist", "</dict>",
              "<key>UISupportedInterfaceOrientations</key><array>"
              "<string>UIInterfaceOrientationPortrait</string>"
              "<string>UIInterfaceOrientationLandscapeRight</string></array></dict>");
    std::vector<std::string> args = command(appDir, {"--player"}, dataDir());
    args.erase(std::find(args.begin(), args.end(), "--headless"));
    // Core X events, so that a key sent to the window arrives as a person's would.
    const std::vector<std::string> environment = {"DISPLAY=" + xvfb->display(), "GDK_BACKEND=x11",
                                                  "WAYLAND_DISPLAY=", "GDK_CORE_DEVICE_EVENTS=1"};
    const ProcessResult result = runCommand(
        args,
        [&](std::string_view line) {
            if (step == steps.size() || !line.ends_with(steps[step])) {
                return;
            }
            window = window ? window : display.findWindow("Marlet E2E");
            ASSERT_TRUE(window.has_value());
            switch (++step) {
                case 1:
                    display.resize(*window, 500, 700);
                    break;
                case 2:
                    display.resize(*window, 900, 500);
                    break;
                case 3:
                case 4:
                    display.pressKey(*window, XK_F11);
                    break;
                default:
                    display.close(*window);
            }
        },
        environment);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(step, steps.size()) << result.out;
}

}  // namespace
}  // namespace marlet::testing
