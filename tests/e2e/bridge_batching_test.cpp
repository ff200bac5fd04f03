// The bridge's batching in the real web view: the commands of one page turn travel together and
// the results come back as the batch's answer or in one evaluation per main-loop turn, with
// nothing reordered or lost.
#include <gtest/gtest.h>

#include "marlet_run_fixture.h"

namespace marlet::testing {
namespace {

class BatchingRunTest : public EngineRunTest {};

TEST_P(BatchingRunTest, OrderHoldsAcrossCallbacksLongBatchesOwnBridgesAndAReload) {
    const ProcessResult result = run(app("batching"), {"--until", "^E2E reloaded page answered"});
    EXPECT_EQ(result.exitCode, 0);
    // The modern engine answers each batch with its results; the fallback one fetches commands.
    EXPECT_TRUE(result.printed(engine().fallback ? "E2E channel gap" : "E2E channel answering"));
    // Issued from a callback: after the command issued before it in the page's turn.
    EXPECT_TRUE(result.printed("E2E callbacks abc"));
    // More than one 8 ms slice of commands, posted in one message.
    EXPECT_TRUE(result.printed("E2E long batch 5000 in order"));
    // A page script that loses the answering channel's count delays results, loses none.
    EXPECT_TRUE(result.printed(engine().fallback
                                   ? "E2E lost count: no answering channel"
                                   : "E2E lost count: 2000 in order, after the longest wait"));
    // A page's own bridge script posting single arrays (the fallback engine has no handler).
    EXPECT_EQ(result.printed("E2E own bridge"), !engine().fallback);
    // Commands still in flight when the page reloads: the new page is served as usual.
    EXPECT_TRUE(result.printed("E2E reloaded page answered"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BatchingRunTest, ::testing::Values(kModern, kFallback),
                         [](const auto& engine) { return std::string(engine.param.name); });

}  // namespace
}  // namespace marlet::testing
