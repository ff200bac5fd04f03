// The local server as the real program runs it: a port asked for that another program holds,
// and files of the data container that change while the page runs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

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

struct ChangedFileCase {
    const char* name;
    const char* folder;  // of the application copy or its data container
    std::vector<std::string> options;
};

void PrintTo(const ChangedFileCase& changedFileCase, std::ostream* out) {
    *out << changedFileCase.name;
}

class ChangedFileTest : public MarletRunTest,
                        public ::testing::WithParamInterface<ChangedFileCase> {};

// Rewritten at once to the same size: the second fetch must not come from the web view's cache
// nor be judged unchanged by the modification time's second alone.
TEST_P(ChangedFileTest, IsFetchedAnew) {
    const fs::path appDir = app("local_server");
    const fs::path data = dataDir();
    const fs::path level = temp_ / GetParam().folder / "level.json";
    fs::create_directories(level.parent_path());
    std::ofstream(level) << R"({"level":1})";
    replaceIn(appDir / "config.xml", "\"index.html\"",
              "\"index.html?file=" + level.string() + "#level\"");

    std::vector<std::string> options{"--until", "^E2E level (changed|unchanged)"};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    const ProcessResult result =
        runCommand(command(appDir, options, data), [&](std::string_view line) {
            if (line == R"(E2E level first {"level":1})") {
                std::ofstream(level, std::ios::trunc) << R"({"level":2})";
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(R"(E2E level first {"level":1})"));
    EXPECT_TRUE(result.printed(R"(E2E level changed {"level":2})"));
}

INSTANTIATE_TEST_SUITE_P(Roots, ChangedFileTest,
                         ::testing::Values(ChangedFileCase{"dataContainer", "data/Documents", {}},
                                           ChangedFileCase{
                                               "bundleBeingWorkedOn", "app/www", {"--no-cache"}}),
                         [](const ::testing::TestParamInfo<ChangedFileCase>& entry) {
                             return std::string(entry.param.name);
                         });

}  // namespace
}  // namespace marlet::testing
