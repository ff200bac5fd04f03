// The view controller's user agent and its use of the lock, on the simulated platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/preferences.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"
#include "shell/view_controller.h"
#include "support/log_capture.h"
#include "webview/user_agent_util.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;

// Checks how a controller's user agent text is put together and how controllers take turns with
// the one lock that guards the registered user agent. A controller whose view is asked for either
// gets the lock and loads its page, or waits with token 0 until a release hands the lock on.
// Tokens count up from 1 on each simulated platform, so their values show the order of the turns.
constexpr char kBuiltIn[] = "Built-in/1.0";

class ControllerUserAgentTest : public ::testing::Test {
  protected:
    // The configuration must be in the bundle before a test creates its first controller. It names
    // the simulated engine, which the tests cast to, and the text to append.
    ControllerUserAgentTest() {
        sim.legacyWebView().setBuiltInUserAgent(kBuiltIn);
        sim.writeBundleFile("config.xml",
                            "<widget><content src=\"index.html\"/>"
                            "<preference name=\"MarletWebViewEngine\" value=\"SimWebViewEngine\"/>"
                            "<preference name=\"AppendUserAgent\" value=\"Lanes/1.2\"/></widget>");
        sim.writeBundleFile("www/index.html", "<html></html>");
    }

    SimPlatform sim;
};

TEST(ControllerUserAgentCompositionTest, ComposesTheBaseAndTheAppendedText) {
    const struct {
        const char* what;
        std::optional<std::string> base;
        std::optional<std::string> overrideAgent;
        std::optional<std::string> append;
        std::string expected;
        // How often the built-in agent is asked for: once when neither a base nor an override is
        // given, otherwise not at all.
        int webViewsMade;
    } cases[] = {
        {"built-in", std::nullopt, std::nullopt, std::nullopt, kBuiltIn, 1},
        {"built-in and appended", std::nullopt, std::nullopt, "Y", "Built-in/1.0 Y", 1},
        {"override", std::nullopt, "X", std::nullopt, "X", 0},
        {"override and appended", std::nullopt, "X", "Y", "X Y", 0},
        {"base wins over override", "B", "X", "Y", "B Y", 0},
        {"empty appended text still adds a space", std::nullopt, "X", "", "X ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimPlatform fresh;
        fresh.legacyWebView().setBuiltInUserAgent(kBuiltIn);
        auto controller = MLTViewController::init(fresh.platform());
        // The base and the settings have to be in place before the first userAgent() call, which
        // fixes the result.
        controller->setBaseUserAgent(c.base);
        if (c.overrideAgent) {
            setMarletSetting(controller->settings(), *c.overrideAgent, "OverrideUserAgent");
        }
        if (c.append) {
            setMarletSetting(controller->settings(), *c.append, "AppendUserAgent");
        }
        EXPECT_EQ(controller->userAgent(), c.expected);
        EXPECT_EQ(fresh.legacyWebView().builtInUserAgentRequests(), c.webViewsMade);

        // Kept for the controller's life, whatever the preferences say later.
        setMarletSetting(controller->settings(), "changed", "AppendUserAgent");
        EXPECT_EQ(controller->userAgent(), c.expected);
    }
}

TEST_F(ControllerUserAgentTest, EachControllerLoadsItsPageOnlyWhileItHoldsTheLock) {
    auto first = MLTViewController::init(sim.platform());
    auto second = MLTViewController::init(sim.platform());
    // Asking for the view is what starts the request for the lock, so the order of these two calls
    // decides who is first.
    first->view();
    second->view();
    auto firstEngine = std::dynamic_pointer_cast<SimWebViewEngine>(first->webViewEngine());
    auto secondEngine = std::dynamic_pointer_cast<SimWebViewEngine>(second->webViewEngine());
    ASSERT_TRUE(firstEngine && secondEngine);

    EXPECT_EQ(first->userAgentLockToken(), 1);
    EXPECT_EQ(firstEngine->loadedRequests().size(), 1u);
    // The built-in agent, a space and the text appended by config.xml.
    EXPECT_EQ(sim.legacyWebView().registeredUserAgent(), "Built-in/1.0 Lanes/1.2");
    EXPECT_EQ(second->userAgentLockToken(), 0);
    EXPECT_TRUE(secondEngine->loadedRequests().empty()) << "waits for the lock";

    // The first page has loaded: its engine releases the lock with the controller's token.
    MLTUserAgentUtil::releaseLock(sim.platform(), &first->userAgentLockToken());
    // The release sets the caller's token to 0 through the pointer and hands the lock to the
    // waiting controller before it returns, so the second page is already requested here.
    EXPECT_EQ(first->userAgentLockToken(), 0);
    EXPECT_EQ(second->userAgentLockToken(), 2);
    EXPECT_EQ(secondEngine->loadedRequests().size(), 1u);

    // A controller that goes away releases what it holds.
    second.reset();
    // The second controller held token 2 and nobody was waiting, so no holder is left.
    EXPECT_EQ(sim.userAgentState().currentLockToken, 0);
}

TEST_F(ControllerUserAgentTest, AControllerGoneWhileWaitingPassesTheLockOn) {
    LogCapture log;
    auto first = MLTViewController::init(sim.platform());
    auto gone = MLTViewController::init(sim.platform());
    auto third = MLTViewController::init(sim.platform());
    first->view();
    gone->view();
    third->view();
    // Destroyed while its request is still queued: the first controller holds lock 1, and this one
    // has been given no token yet.
    gone.reset();
    auto thirdEngine = std::dynamic_pointer_cast<SimWebViewEngine>(third->webViewEngine());
    ASSERT_TRUE(thirdEngine);

    // The second turn finds its controller gone: the lock goes on to the third at once.
    log.clear();
    MLTUserAgentUtil::releaseLock(sim.platform(), &first->userAgentLockToken());
    // Lock 2 is spent on the vanished controller's turn, so the third gets 3 rather than 2. Both
    // steps happen within the single release above.
    EXPECT_THAT(log.lines(), ElementsAre("Gave lock 2", "Gave lock 3"));
    EXPECT_EQ(third->userAgentLockToken(), 3);
    EXPECT_EQ(thirdEngine->loadedRequests().size(), 1u);

    // With the queue now empty, this release leaves the lock free instead of giving out a fourth
    // token.
    MLTUserAgentUtil::releaseLock(sim.platform(), &third->userAgentLockToken());
    EXPECT_EQ(sim.userAgentState().currentLockToken, 0);
}

}  // namespace
}  // namespace marlet
