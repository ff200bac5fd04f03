// The starter game as the guide shows it, on both screen profiles, judged by whole-window
// screenshots: the guide's ready-and-screenshot command shows the page, not the splash half
// faded; the status bar's charge stands clear of the battery; the splash's spinner shows on the
// launch image's white disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/marlet_command.h"
#include "e2e/marlet_process.h"
#include "e2e/png.h"
#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// The status bar's height and the screen's scale, in device pixels and pixels per point.
constexpr int kScale = 2;
constexpr int kBar = 20 * kScale;

// Whether the column of the status bar holds anything but the bar's own colour.
bool inked(const Png& png, int x, Png::Rgb bar) {
    for (int y = 0; y < kBar; ++y) {
        if (png.at(x, y) != bar) {
            return true;
        }
    }
    return false;
}

// The blank columns between the battery (at the right edge) and what is drawn left of it.
int gapBeforeBattery(const Png& png) {
    const Png::Rgb bar = png.at(png.width() * 3 / 4, 1);
    int x = png.width() - 1;
    while (x > 0 && !inked(png, x, bar)) {
        --x;
    }
    while (x > 0 && inked(png, x, bar)) {
        --x;  // the battery
    }
    int gap = 0;
    for (; x > 0 && !inked(png, x, bar); --x) {
        ++gap;
    }
    return gap;
}

// Pixels of the square around the window's middle darker than the launch image's white disc.
int darkInTheMiddle(const Png& png, int half) {
    int found = 0;
    for (int y = png.height() / 2 - half; y < png.height() / 2 + half; ++y) {
        for (int x = png.width() / 2 - half; x < png.width() / 2 + half; ++x) {
            const Png::Rgb pixel = png.at(x, y);
            found += pixel.red < 200 && pixel.green < 200 && pixel.blue < 200 ? 1 : 0;
        }
    }
    return found;
}

class StarterLook : public ::testing::TestWithParam<const char*> {};

TEST_P(StarterLook, ReadyScreenshotShowsThePageTheBarAndTheSplashAsMeant) {
    TempDir temp;
    const fs::path app = temp / "mygame";
    ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
    const fs::path shot = temp / "shot.png";
    const auto run = [&](const std::string& until) {
        return marlet({"run", app.string(), "--headless", "--device", GetParam(), "--until", until,
                       "--screenshot", shot.string(), "--port", "0", "--data-dir",
                       (temp / "data").string(), "--timeout", "60"});
    };

    const ProcessResult ready = run("^Ready: ");
    ASSERT_EQ(ready.exitCode, 0) << ready.out << ready.err;
    const Png page(shot);
    ASSERT_GT(page.width(), 0);
    // The middle is the page's background, as at the bottom: no splash over it.
    EXPECT_EQ(page.at(page.width() / 2, page.height() / 2),
              page.at(page.width() / 2, page.height() - 20));
    EXPECT_GE(gapBeforeBattery(page), 2 * kScale);

    // The splash held for the picture: the gray spinner turns on the white disc.
    std::string config = fileContents(app / "config.xml");
    const std::string delay = R"(name="SplashScreenDelay" value="1000")";
    ASSERT_NE(config.find(delay), std::string::npos);
    config.replace(config.find(delay), delay.size(), R"(name="SplashScreenDelay" value="8000")");
    std::ofstream(app / "config.xml", std::ios::trunc) << config;
    const ProcessResult splash = run("^Page loaded: ");
    ASSERT_EQ(splash.exitCode, 0) << splash.out << splash.err;
    const Png launch(shot);
    EXPECT_GT(darkInTheMiddle(launch, 12 * kScale), 20);
}

INSTANTIATE_TEST_SUITE_P(Devices, StarterLook, ::testing::Values("phone", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& device) {
                             return std::string(device.param);
                         });

}  // namespace
}  // namespace marlet::testing
