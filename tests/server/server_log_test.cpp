/*
 * Checks that the log drops writes below its level and puts the level's upper-case name in front
 * of each kept line.
 */
#include "server/server_log.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace marlet {
namespace {

TEST(ServerLog, WritesOnlyAtOrAboveTheLevelWithTheLevelsName) {
    // The level is reached through static calls and outlives this test, so it is put back before
    // the expectations are checked.
    const auto previous = ServerLog::level();
    testing::LogCapture log;
    ServerLog::setLevel(ServerLogLevel::Warning);
    ServerLog::write(ServerLogLevel::Debug, "d {}", 0);
    ServerLog::write(ServerLogLevel::Verbose, "v {}", 1);
    ServerLog::write(ServerLogLevel::Info, "i {}", 2);
    ServerLog::write(ServerLogLevel::Warning, "w {}", 3);
    ServerLog::write(ServerLogLevel::Error, "e {}", 4);
    // Lowering the level takes effect at once, for the very next write.
    ServerLog::setLevel(ServerLogLevel::Debug);
    ServerLog::write(ServerLogLevel::Debug, "d {}", 0);
    ServerLog::setLevel(previous);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"[WARNING] w 3", "[ERROR] e 4", "[DEBUG] d 0"}));
    EXPECT_EQ(ServerLog::name(ServerLogLevel::Verbose), "VERBOSE");
    EXPECT_EQ(ServerLog::name(ServerLogLevel::Info), "INFO");
}

}  // namespace
}  // namespace marlet
