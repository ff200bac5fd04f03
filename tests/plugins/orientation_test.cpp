/*
 * Checks how an integer mask from the page becomes a list of supported orientations and, for some
 * masks, one orientation the device is turned to. The first two tests call the static rules alone.
 * The OrientationTest fixture sends the same masks through a started game and reads the effect on
 * the controller, the simulated device and the plugin's own state. That state carries over from
 * one lock to the next, so the order of calls within a test matters. The last two tests cover a
 * plugin with no controller and the platform function that picks the interface's orientation.
 */
#include "plugins/orientation/orientation.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "platform/interface_orientation.h"
#include "platform/status_bar.h"
#include "recording_command_delegate.h"
#include "started_game.h"

namespace marlet {
namespace {

using testing::feature;
using testing::StartedGame;

// The list follows bit order, and bit 4 gives orientation 4 while bit 8 gives 3, so mask 12 yields
// {4, 3} and 15 yields {1, 2, 4, 3}. Bits above 8 add nothing: 16 gives an empty list and 31 the
// same list as 15. Forcing needs an exact match, so 3 forces 1 and 12 forces 3, but 5 and 10 force
// nothing.
TEST(OrientationRulesTest, MaskBitsGiveTheListAndExactMasksTheForcedOrientation) {
    const struct {
        std::int64_t mask;
        std::vector<int> orientations;
        std::optional<int> forced;
    } cases[] = {
        {0, {}, std::nullopt},
        {1, {1}, 1},
        {2, {2}, 2},
        {3, {1, 2}, 1},
        {4, {4}, 4},
        {8, {3}, 3},
        {12, {4, 3}, 3},
        {5, {1, 4}, std::nullopt},
        {10, {2, 3}, std::nullopt},
        {15, {1, 2, 4, 3}, std::nullopt},
        {31, {1, 2, 4, 3}, std::nullopt},
        {16, {}, std::nullopt},
        {-1, {1, 2, 4, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(MLTOrientation::orientationsForMask(c.mask), c.orientations);
        EXPECT_EQ(MLTOrientation::forcedOrientation(c.mask), c.forced);
    }
}

// Doubles are truncated, so 12.9 becomes 12, and text is parsed with its surrounding spaces
// ignored. Whatever has no number in it, a missing argument included, reads as 0, and a double too
// large for the type is clamped to its maximum. Negative numbers pass through unchanged.
TEST(OrientationRulesTest, TheArgumentIsReadAsAnInteger) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::optional<Value> argument;
        std::int64_t mask;
    } cases[] = {
        {"integer", Value(8), 8},           {"double", Value(12.9), 12},
        {"text", Value(" 4 "), 4},          {"words", Value("landscape"), 0},
        {"true", Value(true), 1},           {"missing", std::nullopt, 0},
        {"list", Value(List{Value(8)}), 0}, {"huge", Value(1e300), kMax},
        {"negative", Value(-3), -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLTOrientation::maskFromArgument(c.argument), c.mask);
    }
}

// A game whose controller supports all four orientations, held in portrait.
class OrientationTest : public ::testing::Test {
  protected:
    OrientationTest()
        : game(feature("ScreenOrientation", "MLTOrientation", false),
               "<key>UISupportedInterfaceOrientations</key><array>"
               "<string>UIInterfaceOrientationPortrait</string>"
               "<string>UIInterfaceOrientationLandscapeLeft</string>"
               "<string>UIInterfaceOrientationLandscapeRight</string>"
               "<string>UIInterfaceOrientationPortraitUpsideDown</string></array>"),
          plugin(game.plugin<MLTOrientation>("ScreenOrientation")) {}

    // Locks with the mask and returns what the page was answered.
    std::vector<std::string> lock(Value mask) {
        // The answers are taken out as they are read, so a second lock in the same test sees only
        // its own.
        game.call(*plugin, "screenOrientation", {std::move(mask)});
        return game.takeResults();
    }
    // The interface turns as the platform would have turned it.
    void interfaceTurnsTo(int orientation) { game.sim.statusBar().setOrientation(orientation, 0); }
    const std::vector<int>& supported() const { return game.controller()->supportedOrientations(); }

    // Must stay declared before plugin, whose initializer looks the plugin up in the game.
    StartedGame game;
    std::shared_ptr<MLTOrientation> plugin;
};

const std::vector<std::string> kOk{"'MLTOrientation1',1,null,0"};

TEST_F(OrientationTest, LockingRemembersTheOrientationAndUnlockingReturnsToIt) {
    // Device and interface both start at 3, so the value remembered by the lock differs from the 1
    // it forces.
    game.sim.device().setOrientation(3);
    interfaceTurnsTo(3);
    EXPECT_EQ(lock(Value(1)), kOk);
    EXPECT_EQ(supported(), std::vector<int>{1});
    EXPECT_EQ(game.sim.device().orientation(), 1);
    EXPECT_TRUE(plugin->isLocked());
    EXPECT_EQ(plugin->lastOrientation(), 3);
    // The controller's own mask uses 1 << orientation, so orientation 1 gives 2. It is a different
    // numbering from the mask the page sends, where 1 stands for orientation 1.
    EXPECT_EQ(game.controller()->supportedInterfaceOrientations(), 2u);
    interfaceTurnsTo(1);

    EXPECT_EQ(lock(Value(15)), kOk);
    EXPECT_EQ(game.sim.device().orientation(), 3);
    EXPECT_EQ(supported(), (std::vector<int>{1, 2, 4, 3}));
    // The count covers both calls: locking and unlocking together made one attempt.
    EXPECT_EQ(game.sim.application().rotationAttempts(), 1);
    EXPECT_FALSE(plugin->isLocked());
}

TEST_F(OrientationTest, AChainOfLocksReturnsToTheOrientationBeforeTheFirst) {
    lock(Value(1));
    interfaceTurnsTo(1);
    lock(Value(8));
    EXPECT_EQ(game.sim.device().orientation(), 3);
    interfaceTurnsTo(3);
    lock(Value(12));
    EXPECT_EQ(game.sim.device().orientation(), 3) << "12 always forces landscape right";
    // Still the orientation from before the first lock; the 8 and 12 that came while locked did
    // not overwrite it with 3.
    EXPECT_EQ(plugin->lastOrientation(), 1);
    lock(Value(15));
    EXPECT_EQ(game.sim.device().orientation(), 1);
}

TEST_F(OrientationTest, UnlockBeforeAnyLockChangesNothing) {
    EXPECT_EQ(lock(Value(15)), kOk);
    // This is the order of the fixture's property list, not the {1, 2, 4, 3} that mask 15 would
    // produce, which shows the controller's list was left untouched.
    EXPECT_EQ(supported(), (std::vector<int>{1, 4, 3, 2}));
    EXPECT_EQ(game.sim.application().rotationAttempts(), 0);
    EXPECT_EQ(plugin->lastOrientation(), 0);
}

TEST_F(OrientationTest, MasksWithoutAForcedOrientationNarrowTheListOnly) {
    EXPECT_EQ(lock(Value(5)), kOk);
    EXPECT_EQ(supported(), (std::vector<int>{1, 4}));
    // Mask 5 replaces the list but forces nothing, so the plugin does not count as locked and the
    // device stays at 1.
    EXPECT_FALSE(plugin->isLocked());
    EXPECT_EQ(game.sim.device().orientation(), 1);
    EXPECT_EQ(lock(Value("up")), kOk);
    EXPECT_TRUE(supported().empty()) << "a non-numeric mask is 0: an empty list";
    EXPECT_EQ(game.controller()->supportedInterfaceOrientations(), 0u);
}

TEST(OrientationWithoutControllerTest, AnswersInvalidAction) {
    // A bare platform without a started game gives the plugin no controller to act on, so mask 8
    // must produce an error and leave the device at 1.
    SimPlatform sim;
    testing::PluginUnderTest<MLTOrientation> orientation{sim.platform(), "MLTOrientation"};
    ASSERT_TRUE(orientation.plugin);
    orientation.plugin->callAction(
        "screenOrientation",
        MLTInvokedUrlCommand({Value(8)}, "Orientation1", "MLTOrientation", "screenOrientation"));
    ASSERT_EQ(orientation.delegate->sent.size(), 1u);
    EXPECT_EQ(orientation.delegate->sent[0].result.status(), CommandStatus::InvalidAction);
    EXPECT_EQ(orientation.delegate->sent[0].result.message(),
              Value("Error calling to set supported orientations"));
    EXPECT_EQ(sim.device().orientation(), 1);
}

TEST(InterfaceOrientationTest, TakesTheDevicesOrientationOrKeepsASupportedOne) {
    // Bits 1 to 4 set, 2 + 4 + 8 + 16, one for each orientation as 1 << orientation.
    constexpr std::uint32_t all = 30;
    const struct {
        int device;
        int current;
        std::uint32_t supported;
        bool mayTurn;
        int result;
    } cases[] = {
        {3, 1, all, true, 3},    {3, 1, all, false, 1}, {3, 1, 2, true, 1},
        {1, 3, 8, true, 3},      {1, 3, 2, true, 1},    {2, 1, 16 | 4, true, 2},
        {5, 1, 8 | 16, true, 3}, {1, 1, 0, true, 1},    {6, 2, 4 | 16, true, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interfaceOrientationFor(c.device, c.current, c.supported, c.mayTurn), c.result)
            << c.device << " " << c.current << " " << c.supported;
    }
}

}  // namespace
}  // namespace marlet
