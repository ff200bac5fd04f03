/*
 * Nests one log capture in another: the inner one takes the lines while it lives, and its end
 * hands later lines back to the outer one.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

TEST(Log, CaptureSeesFormattedLinesAndRestoresPreviousSink) {
    testing::LogCapture outer;
    {
        testing::LogCapture inner;
        Log::line("Timer called '{}' already exists.", "Boot");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"Timer called 'Boot' already exists."});
    }
    Log::write(LogKind::Developer, "after");
    EXPECT_EQ(outer.lines(), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace marlet
