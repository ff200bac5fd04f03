/*
 * Checks two pure functions that turn PulseAudio's view of the sound card into the audio session's
 * terms, with no sound server needed. The first maps one output to a port type; the second
 * compares two route snapshots and gives the number of the change reason. Both tests are tables
 * whose row name appears in a failure, and several rows exist to fix which fact wins when two
 * disagree.
 */
#include "platform/gtk/pulse_route.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include "platform/audio_session.h"

namespace marlet {
namespace {

TEST(PulseRouteTest, PortTypeFromBusThenPortTypeThenPortNameThenFormFactor) {
    // A row names the facts it is about, and omitted fields keep PulseOutput's defaults. Two rows
    // pin the precedence: the bluetooth bus wins over a headset port type, and the headphones port
    // type wins over a port name that says speaker. A USB port type maps to an empty result.
    const struct {
        const char* name;
        PulseOutput output;
        std::string portType;
    } cases[] = {
        {"bluetooth sink",
         {.port = "headset-output", .portType = PA_DEVICE_PORT_TYPE_HEADSET, .bus = "bluetooth"},
         AVAudioSessionPortBluetoothA2DP},
        {"speaker port",
         {.port = "analog-output", .portType = PA_DEVICE_PORT_TYPE_SPEAKER},
         AVAudioSessionPortBuiltInSpeaker},
        {"headphones port",
         {.portType = PA_DEVICE_PORT_TYPE_HEADPHONES},
         AVAudioSessionPortHeadphones},
        {"line port", {.portType = PA_DEVICE_PORT_TYPE_LINE}, AVAudioSessionPortLineOut},
        {"hdmi port", {.portType = PA_DEVICE_PORT_TYPE_HDMI}, AVAudioSessionPortHDMI},
        {"earpiece", {.portType = PA_DEVICE_PORT_TYPE_EARPIECE}, AVAudioSessionPortBuiltInReceiver},
        {"untyped speaker name",
         {.port = "analog-output-speaker"},
         AVAudioSessionPortBuiltInSpeaker},
        {"untyped headphones name",
         {.port = "analog-output-headphones"},
         AVAudioSessionPortHeadphones},
        {"untyped hdmi name", {.port = "hdmi-output-1"}, AVAudioSessionPortHDMI},
        {"digital out", {.port = "iec958-stereo-output"}, AVAudioSessionPortLineOut},
        {"port type before name",
         {.port = "analog-output-speaker", .portType = PA_DEVICE_PORT_TYPE_HEADPHONES},
         AVAudioSessionPortHeadphones},
        {"portless speaker sink", {.formFactor = "speaker"}, AVAudioSessionPortBuiltInSpeaker},
        {"portless internal sink", {.formFactor = "internal"}, AVAudioSessionPortBuiltInSpeaker},
        {"portless headphone sink", {.formFactor = "headphone"}, AVAudioSessionPortHeadphones},
        {"usb port", {.portType = PA_DEVICE_PORT_TYPE_USB}, ""},
        {"nothing known", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pulsePortType(c.output), c.portType);
    }
}

TEST(PulseRouteTest, ChangeReasonIsTheNearestToWhatChanged) {
    // The snapshots start from the speaker of "card" with headphones unplugged, and each later one
    // differs in what the reason must be drawn from: the sink in use, its port, the list of sinks,
    // or the unplugged ports.
    const PulseRoute speaker{.sink = "card",
                             .port = "speaker",
                             .sinks = {"card", "hdmi"},
                             .unpluggedPorts = {"headphones"}};
    const PulseRoute plugged{.sink = "card", .port = "headphones", .sinks = {"card", "hdmi"}};
    const PulseRoute unplugged{.sink = "card",
                               .port = "speaker",
                               .sinks = {"card", "hdmi"},
                               .unpluggedPorts = {"headphones"}};
    const PulseRoute otherSink{.sink = "hdmi", .port = "", .sinks = {"card", "hdmi"}};
    const PulseRoute newSink{.sink = "bluez", .port = "", .sinks = {"card", "hdmi", "bluez"}};
    const PulseRoute cardGone{.sink = "hdmi", .port = "", .sinks = {"hdmi"}};
    // With no server there is no sink at all, so the sink used before counts as gone.
    const PulseRoute noServer{};
    const struct {
        const char* name;
        // The rows hold references to the snapshots above, which therefore have to be named locals
        // that outlive the table.
        const PulseRoute& before;
        const PulseRoute& after;
        bool overridden;
        int reason;
    } cases[] = {
        {"headphones plugged in", speaker, plugged, false, 1},
        {"headphones pulled out", plugged, unplugged, false, 2},
        {"a new sink taken", speaker, newSink, false, 1},
        {"the default sink removed", speaker, cardGone, false, 2},
        {"the server gone", speaker, noServer, false, 2},
        {"another sink chosen", speaker, otherSink, false, 8},
        {"this application's override", speaker, otherSink, true, 4},
        {"an override that unplugs", plugged, unplugged, true, 4},
    };
    // What was in use before is looked up in the new snapshot, and what is in use now in the old
    // one. "bluez" is missing from the old sinks, so the reason is 1; "card" is missing from the
    // new ones, so it is 2; "hdmi" is in both lists, so moving to it is 8. The override flag
    // outranks these: pulling out the headphones gives 2 without it and 4 with it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pulseRouteChangeReason(c.before, c.after, c.overridden), c.reason);
    }
}

}  // namespace
}  // namespace marlet
