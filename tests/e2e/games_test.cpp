// Small games made with real HTML5 game engines from npm (js/package.json pins them; the setup
// script installs them), unmodified, on both engines: each loads a picture, a level in JSON
// and a sound with its engine's loader, draws with WebGL, plays the sound at load and keeps its
// best score in localStorage, which the second run reads back. Judged by the game's own line
// and a screenshot of the whole window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "marlet_run_fixture.h"
#include "png.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

struct GameEngine {
    const char* name;
    // The engine's browser build, under js/node_modules.
    const char* script;
};

void PrintTo(const GameEngine& game, std::ostream* out) {
    *out << game.name;
}

const GameEngine kPixi{"pixi", "pixi.js/dist/pixi.min.js"};
const GameEngine kPhaser{"phaser", "phaser/dist/phaser.min.js"};

class GamesTest : public MarletRunTest,
                  public ::testing::WithParamInterface<std::tuple<Engine, GameEngine>> {
  protected:
    // The game's folder: its page, the shared assets and report script, the engine's script.
    fs::path game() {
        const auto& [engine, game] = GetParam();
        const fs::path games = fs::path(E2E_APPS) / "games";
        const fs::path script = fs::path(NODE_MODULES) / game.script;
        if (!fs::exists(script)) {
            ADD_FAILURE() << script << " is missing: run scripts/setup.sh (npm ci in js/)";
        }
        const fs::path appDir = temp_ / "game";
        fs::copy(games / game.name, appDir, fs::copy_options::recursive);
        fs::copy(games / "assets", appDir / "www/assets", fs::copy_options::recursive);
        fs::copy_file(games / "config.xml", appDir / "config.xml");
        fs::copy_file(games / "report.js", appDir / "www/report.js");
        fs::create_directories(appDir / "www/lib");
        fs::copy_file(script, appDir / "www/lib" / script.filename());
        fs::copy_file(fs::path(E2E_APPS) / "Info.plist", appDir / "Info.plist");
        fs::copy_file(MARLET_JS, appDir / "www/marlet.js");
        return onEngine(appDir, engine);
    }
};

TEST_P(GamesTest, PlaysWithItsAssetsSoundAndWebGLAndKeepsItsBestScore) {
    const auto& [engine, game] = GetParam();
    const fs::path appDir = this->game();
    const fs::path screenshot = temp_ / "game.png";
    const std::string line = fmt::format(
        "E2E game {} renderer=webgl texture=32x32 level=Meadow coins=18 sound=running",
        game.name);

    // The same origin on both runs: the score is the origin's.
    const std::string port = freePort();
    const ProcessResult first = run(
        appDir, {"--until", "^E2E game ", "--port", port, "--screenshot", screenshot.string()});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(first.printed(line + " best-before=0"));
    EXPECT_EQ(first.out.find("console.error"), std::string::npos);
    // The whole window: the status bar, the sky, and the level's tiles in both their colours.
    const Png png(screenshot);
    EXPECT_EQ(png.width(), 750);
    EXPECT_EQ(png.height(), 1334);
    EXPECT_GT(png.count({255, 204, 0}, 200, 700), 1000);
    EXPECT_GT(png.count({0, 135, 81}, 200, 700), 1000);
    EXPECT_GT(png.count({0x1d, 0x2b, 0x53}, 700, 1334), 100000);

    const ProcessResult second = run(appDir, {"--until", "^E2E game ", "--port", port});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.printed(line + " best-before=18"));
}

INSTANTIATE_TEST_SUITE_P(Games, GamesTest,
                         ::testing::Combine(::testing::Values(kModern, kFallback),
                                            ::testing::Values(kPixi, kPhaser)),
                         [](const auto& entry) {
                             return std::string(std::get<0>(entry.param).name) + "_" +
                                    std::get<1>(entry.param).name;
                         });

}  // namespace
}  // namespace marlet::testing
