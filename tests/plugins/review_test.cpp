/*
 * Checks that the plugin registered as InAppRatingsReview logs once when initialized, and that its
 * requestReview action asks the simulated store only from system version 10.3 on, without sending
 * the page a result. Each test builds its own simulated platform, so request counts start from
 * zero.
 */
#include <gtest/gtest.h>

#include "bridge/invoked_url_command.h"
#include "platform/sim/sim_platform.h"
#include "plugins/review/in_app_ratings_review.h"
#include "recording_command_delegate.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::PluginUnderTest;

MLTInvokedUrlCommand requestReviewCommand() {
    return MLTInvokedUrlCommand({Value("ignored")}, "InAppRatingsReview1", "InAppRatingsReview",
                                "requestReview");
}

TEST(InAppRatingsReviewTest, LogsWhenInitialized) {
    SimPlatform sim;
    // Has to exist before the plugin is made, because the line is logged during construction of
    // the PluginUnderTest below.
    testing::LogCapture log;
    PluginUnderTest<InAppRatingsReview> review{sim.platform(), "InAppRatingsReview"};
    ASSERT_TRUE(review.plugin) << "registered under its class name";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Initializing InAppRatingsReview plugin"});
}

TEST(InAppRatingsReviewTest, AsksTheStoreFromSystemVersion10Point3OnAndNeverAnswers) {
    const struct {
        const char* systemVersion;
        int requests;
    } cases[] = {
        {"10.3", 1}, {"10.3.0", 1}, {"10.2.1", 0}, {"9.3.5", 0},
        {"11", 1},   {"10.10", 1},  {"12.4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemVersion);
        SimPlatform sim;
        sim.device().setSystemVersion(c.systemVersion);
        PluginUnderTest<InAppRatingsReview> review{sim.platform(), "InAppRatingsReview"};
        ASSERT_TRUE(review.plugin->callAction("requestReview", requestReviewCommand()));
        EXPECT_EQ(sim.storeReview().requests(), c.requests);
        // Holds for old versions too: the page gets no error when the request is skipped.
        EXPECT_TRUE(review.delegate->sent.empty());
    }
}

TEST(InAppRatingsReviewTest, AsksAgainOnEveryCall) {
    SimPlatform sim;
    sim.device().setSystemVersion("12.0");
    PluginUnderTest<InAppRatingsReview> review{sim.platform(), "InAppRatingsReview"};
    for (int i = 0; i < 3; ++i) {
        review.plugin->callAction("requestReview", requestReviewCommand());
    }
    // The plugin keeps no limit of its own; three calls reach the store as three requests.
    EXPECT_EQ(sim.storeReview().requests(), 3);
}

}  // namespace
}  // namespace marlet
