// The local server as the real program runs it: a port asked for that another program holds,
// and files of the data container that change while the page runs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "marlet_run_fixture.h"
#include "support/held_port.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(MarletRunTest, APortAskedForThatIsTakenEndsTheRunAtOnceWithTheReason) {
    HeldPort taken;
    ASSERT_TRUE(taken.held());
    const std::string port = std::to_string(taken.port());
    const ProcessResult result = run(app("local_server"), {"--port", port});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, fmt::format("marlet run: --port {0}: the local server could not listen "
                                      "on 127.0.0.1 port {0} (bind: Address already in use)\n",
                                      port));
    EXPECT_EQ(result.out.find("Page loaded"), std::string::npos);
}

// Rewritten at once to the same size: the second fetch must not come from the web view's cache
// nor be judged unchanged by the modification time's second alone.
TEST_F(MarletRunTest, AFileOfTheDataContainerChangedOnDiskIsFetchedAnew) {
    const fs::path appDir = app("local_server");
    const fs::path data = dataDir();
    const fs::path level = data / "Documents" / "level.json";
    fs::create_directories(level.parent_path());
    std::ofstream(level) << R"({"level":1})";
    replaceIn(appDir / "config.xml", "\"index.html\"",
              "\"index.html?data=" + data.string() + "#level\"");

    const ProcessResult result = runCommand(
        command(appDir, {"--until", "^E2E level (changed|unchanged)"}, data),
        [&](std::string_view line) {
            if (line == R"(E2E level first {"level":1})") {
                std::ofstream(level, std::ios::trunc) << R"({"level":2})";
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(R"(E2E level first {"level":1})"));
    EXPECT_TRUE(result.printed(R"(E2E level changed {"level":2})"));
}

}  // namespace
}  // namespace marlet::testing
