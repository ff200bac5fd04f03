/*
 * Checks the audio route plugin: its naming rules first, then the plugin itself on a simulated
 * platform. Commands go in through callAction() and the recording delegate keeps what comes back.
 * The simulated audio session supplies the outputs, records categories and overrides, and raises
 * route changes. Those changes arrive outside a command, so they reach the page only after
 * setRouteChangeCallback has left a callback id with the plugin.
 */
#include "plugins/audioroute/audio_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "platform/audio_session.h"
#include "platform/sim/sim_platform.h"
#include "recording_command_delegate.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::PluginUnderTest;

// Port types outside the known set, such as "CarAudio", are named "unknown" and not refused.
TEST(AudioRouteRulesTest, PortTypesAndReasonsHaveTheirNames) {
    const std::pair<const char*, const char*> outputs[] = {
        {AVAudioSessionPortLineOut, "line-out"},
        {AVAudioSessionPortHeadphones, "headphones"},
        {AVAudioSessionPortBluetoothA2DP, "bluetooth-a2dp"},
        {AVAudioSessionPortBuiltInReceiver, "builtin-receiver"},
        {AVAudioSessionPortBuiltInSpeaker, "builtin-speaker"},
        {AVAudioSessionPortHDMI, "hdmi"},
        {AVAudioSessionPortAirPlay, "airplay"},
        {AVAudioSessionPortBluetoothLE, "bluetooth-le"},
        {"CarAudio", "unknown"},
        {"", "unknown"},
    };
    for (const auto& [portType, name] : outputs) {
        EXPECT_EQ(AudioRoute::outputName(portType), name) << portType;
    }
    // The position in this list is the reason number. Number 5 has no name of its own and sits
    // between "override" at 4 and "wake-from-sleep" at 6.
    const char* reasons[] = {"unknown",
                             "new-device-available",
                             "old-device-unavailable",
                             "category-change",
                             "override",
                             "unknown",
                             "wake-from-sleep",
                             "no-suitable-route-for-category",
                             "route-config-change",
                             "unknown"};
    // Runs one past the last named reason, 8, to cover the upper edge; -1 below covers the lower
    // one.
    for (int reason = 0; reason < 10; ++reason) {
        EXPECT_EQ(AudioRoute::reasonText(reason), reasons[reason]) << reason;
    }
    EXPECT_EQ(AudioRoute::reasonText(-1), "unknown");
}

// The order of the members matters: the log capture comes first so that it hears the plugin start,
// and the platform comes before the plugin that is built on it and is destroyed after it.
class AudioRouteTest : public ::testing::Test {
  protected:
    // The one result the action sent.
    MLTPluginResult call(const char* action, List arguments = {}) {
        // Earlier results are dropped so that the count below concerns this action alone.
        route.delegate->sent.clear();
        route.plugin->callAction(action, MLTInvokedUrlCommand(std::move(arguments), "AudioRoute1",
                                                              "AudioRoute", action));
        EXPECT_EQ(route.delegate->sent.size(), 1u);
        // The expectation above does not stop the test, so an empty list is handled here before
        // indexing.
        return route.delegate->sent.empty() ? MLTPluginResult() : route.delegate->sent[0].result;
    }

    testing::LogCapture log;
    SimPlatform sim;
    PluginUnderTest<AudioRoute> route{sim.platform(), "AudioRoute"};
};

TEST_F(AudioRouteTest, SaysWhenItStarts) {
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Initializing AudioRoute plugin",
                                                     "AudioRoute plugin initialized"}));
}

TEST_F(AudioRouteTest, CurrentOutputsNamesEachOutputOfTheRouteInOrder) {
    // Before a test sets outputs the simulated route has none, which gives an empty array and not
    // an error.
    EXPECT_EQ(call("currentOutputs").argumentsAsJSON(), "[]");
    sim.audioSession().setOutputs({AVAudioSessionPortHeadphones});
    EXPECT_EQ(call("currentOutputs").argumentsAsJSON(), "[\"headphones\"]");
    sim.audioSession().setOutputs(
        {AVAudioSessionPortHDMI, "CarAudio", AVAudioSessionPortBuiltInSpeaker});
    // The argument is there to show that it has no effect. An unknown output keeps its place in
    // the list, so the positions still match the route.
    const auto result = call("currentOutputs", {Value("ignored")});
    EXPECT_EQ(result.status(), CommandStatus::Ok);
    EXPECT_EQ(result.argumentsAsJSON(), "[\"hdmi\",\"unknown\",\"builtin-speaker\"]");
}

// The match is exact: "Speaker" with a capital, another word and a number each clear the override,
// and they still answer Ok.
TEST_F(AudioRouteTest, OverrideSelectsTheSpeakerOnlyForExactlySpeaker) {
    using Override = AudioSession::PortOverride;
    EXPECT_EQ(call("overrideOutput", {Value("speaker")}).status(), CommandStatus::Ok);
    EXPECT_EQ(call("overrideOutput", {Value("Speaker")}).status(), CommandStatus::Ok);
    EXPECT_EQ(call("overrideOutput", {Value("default")}).status(), CommandStatus::Ok);
    EXPECT_EQ(call("overrideOutput", {Value(1)}).status(), CommandStatus::Ok);
    // Four calls leave four entries, so clearing is passed to the session even when no override is
    // in force.
    EXPECT_EQ(
        sim.audioSession().overrides(),
        (std::vector<Override>{Override::Speaker, Override::None, Override::None, Override::None}));
    EXPECT_TRUE(sim.audioSession().active());
    EXPECT_EQ(sim.audioSession().categories().back(), AVAudioSessionCategoryPlayAndRecord);
}

TEST_F(AudioRouteTest, OverrideErrors) {
    // A missing argument and an explicit null give the same error.
    const auto missing = call("overrideOutput");
    EXPECT_EQ(missing.status(), CommandStatus::Error);
    EXPECT_EQ(missing.message(), Value("'output' was null"));
    EXPECT_EQ(call("overrideOutput", {Value(null)}).message(), Value("'output' was null"));
    // The two refused calls have set a category although neither reached the override.
    EXPECT_EQ(sim.audioSession().categories().size(), 2u) << "the session is set up first";
    EXPECT_TRUE(sim.audioSession().overrides().empty());

    // A failure in the session comes back to the page as an error carrying the session's own
    // message.
    sim.audioSession().failNextOverride("There is no speaker.");
    const auto failed = call("overrideOutput", {Value("speaker")});
    EXPECT_EQ(failed.status(), CommandStatus::Error);
    EXPECT_EQ(failed.message(), Value("There is no speaker."));
}

TEST_F(AudioRouteTest, RouteChangesGoToTheRegisteredCallbackWithTheirReason) {
    sim.audioSession().changeRoute(1);
    EXPECT_TRUE(route.delegate->sent.empty()) << "no callback yet: only logged";
    EXPECT_TRUE(log.contains("Audio device route changed!"));

    const auto registered = call("setRouteChangeCallback");
    // NoResult with the callback kept leaves the page's callback open without calling it, so later
    // route changes can answer under the same id.
    EXPECT_EQ(registered.status(), CommandStatus::NoResult);
    EXPECT_TRUE(registered.keepCallback());
    route.delegate->sent.clear();
    // The three reasons are a named one, the gap in the table and the last named one. The loop
    // sends one result for each, in order.
    for (int reason : {2, 5, 8}) {
        sim.audioSession().changeRoute(reason);
    }
    ASSERT_EQ(route.delegate->sent.size(), 3u);
    const char* texts[] = {"\"old-device-unavailable\"", "\"unknown\"", "\"route-config-change\""};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& sent = route.delegate->sent[i];
        // This is the id that call() gave when registering. Keeping the callback again in each
        // result is what lets the next change through.
        EXPECT_EQ(sent.callbackId, "AudioRoute1");
        EXPECT_EQ(sent.result.status(), CommandStatus::Ok);
        EXPECT_TRUE(sent.result.keepCallback());
        EXPECT_EQ(sent.result.argumentsAsJSON(), texts[i]);
    }

    // A page reload keeps the callback; a notification without a reason is "unknown".
    sim.notificationCenter().post(MLTPluginResetNotification);
    route.delegate->sent.clear();
    // Posted directly, without the reason that changeRoute() supplies, and still delivered after
    // the reset.
    sim.notificationCenter().post(AVAudioSessionRouteChangeNotification);
    ASSERT_EQ(route.delegate->sent.size(), 1u);
    EXPECT_EQ(route.delegate->sent[0].result.argumentsAsJSON(), "\"unknown\"");
}

}  // namespace
}  // namespace marlet
