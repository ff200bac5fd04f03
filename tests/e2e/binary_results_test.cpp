// Large binary results reach the page as the same ArrayBuffers in the same order as every
// other result: on the modern engine fetched from a one-time URL of the local server, which
// answers once; on the fallback engine as base64 inside the callback statement.
#include <gtest/gtest.h>

#include <string>

#include "marlet_run_fixture.h"

namespace marlet::testing {
namespace {

class BinaryResultsTest : public EngineRunTest {};

// Results answered in the queue's run and from the background, large and small mixed, and
// file reads as a buffer and as a data URL: every one whole and in the order sent.
TEST_P(BinaryResultsTest, LargeResultsArriveWholeInTheOrderSentAndTheirUrlsServeOnce) {
    program_ = MARLET_PROBE_HOST;
    const ProcessResult result = run(app("binary_results"), {"--until", "^E2E seen"});
    EXPECT_EQ(result.exitCode, 0);
    // The big buffers of echo's parts, answerEach's two and the file's two reads.
    const std::string byUrl =
        engine().fallback ? "by URL 0 again []" : "by URL 6 again [404,404,404,404,404,404]";
    EXPECT_TRUE(result.printed(
        "E2E seen big,text,parts,last,each0,each1,each2,each3,file,dataURL wrong [] " + byUrl));
}

INSTANTIATE_TEST_SUITE_P(Engines, BinaryResultsTest, ::testing::Values(kModern, kFallback),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param.name);
                         });

}  // namespace
}  // namespace marlet::testing
