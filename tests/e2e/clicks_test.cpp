// Links clicked by a person (the X server's test extension moves the pointer and presses the
// button): a link inside a frame, a link to a fragment of the page, then a link to another
// page. Each is what it is for the engine: a frame load, a same-document move, a page load.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "marlet_run_fixture.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

class ClicksTest : public EngineRunTest {};

TEST_P(ClicksTest, FrameLinksFragmentLinksAndPageLinksEachGoWhereTheyShould) {
    const auto xvfb = XvfbServer::start(800, 1400);
    XDisplay display(xvfb->display());
    // The page's bands are 200 points tall from its top, under the status bar.
    const auto clickBand = [&](int band) {
        const std::optional<Window> window = display.findWindow("Marlet E2E");
        ASSERT_TRUE(window.has_value());
        display.click(*window, 180, 120 + 200 * band);
    };
    const ProcessResult result =
        run(app("clicks"), {"--until", "^E2E second page"}, xvfb->display(),
            [&](std::string_view line) {
                if (line == "E2E click the frame link") {
                    clickBand(0);
                } else if (line == "E2E click the hash link") {
                    clickBand(1);
                } else if (line == "E2E click the page link") {
                    clickBand(2);
                }
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E frame moved to frame2.html"));
    // No wait on the page inside the decision on a same-document move.
    EXPECT_TRUE(result.printed("E2E hashchange after a click fast"));
    EXPECT_TRUE(result.printed("E2E script moves fast fast fast"));
    EXPECT_TRUE(result.printed("E2E second page"));
    // The frame's load was never taken for the page's.
    EXPECT_EQ(result.out.find("Navigation started when state"), std::string::npos);
    EXPECT_EQ(result.out.find("Failed to load webpage"), std::string::npos);
    EXPECT_EQ(result.out.find("did not finish within"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, ClicksTest, ::testing::Values(kModern, kFallback),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param.name);
                         });

}  // namespace
}  // namespace marlet::testing
