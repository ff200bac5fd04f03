/*
 * Maps what PulseAudio says of an output to the audio session's terms. Both functions work on
 * their arguments alone and keep no state: one names the port type through a chain of lookups, the
 * other compares two snapshots of the route to give a reason for the change.
 */
#include "platform/gtk/pulse_route.h"

#include <pulse/def.h>

#include <algorithm>
#include <iterator>

#include "platform/audio_session.h"

namespace marlet {
namespace {

struct ByPortType {
    int portType;
    const char* type;
};

constexpr ByPortType kPortTypes[] = {
    {PA_DEVICE_PORT_TYPE_SPEAKER, AVAudioSessionPortBuiltInSpeaker},
    {PA_DEVICE_PORT_TYPE_HEADPHONES, AVAudioSessionPortHeadphones},
    {PA_DEVICE_PORT_TYPE_HEADSET, AVAudioSessionPortHeadphones},
    {PA_DEVICE_PORT_TYPE_LINE, AVAudioSessionPortLineOut},
    {PA_DEVICE_PORT_TYPE_SPDIF, AVAudioSessionPortLineOut},
    {PA_DEVICE_PORT_TYPE_HIFI, AVAudioSessionPortLineOut},
    {PA_DEVICE_PORT_TYPE_HDMI, AVAudioSessionPortHDMI},
    {PA_DEVICE_PORT_TYPE_TV, AVAudioSessionPortHDMI},
    {PA_DEVICE_PORT_TYPE_BLUETOOTH, AVAudioSessionPortBluetoothA2DP},
    {PA_DEVICE_PORT_TYPE_HANDSET, AVAudioSessionPortBuiltInReceiver},
    {PA_DEVICE_PORT_TYPE_EARPIECE, AVAudioSessionPortBuiltInReceiver},
};

// The part is searched for inside a port's name in kPortNames, but must equal the whole form
// factor in kFormFactors.
struct ByName {
    std::string_view part;
    const char* type;
};

// Port names of ALSA's mixer paths, for ports that do not say their type.
constexpr ByName kPortNames[] = {
    {"speaker", AVAudioSessionPortBuiltInSpeaker},   {"headphone", AVAudioSessionPortHeadphones},
    {"headset", AVAudioSessionPortHeadphones},       {"lineout", AVAudioSessionPortLineOut},
    {"iec958", AVAudioSessionPortLineOut},           {"hdmi", AVAudioSessionPortHDMI},
    {"earpiece", AVAudioSessionPortBuiltInReceiver},
};

constexpr ByName kFormFactors[] = {
    {"internal", AVAudioSessionPortBuiltInSpeaker},
    {"speaker", AVAudioSessionPortBuiltInSpeaker},
    {"headphone", AVAudioSessionPortHeadphones},
    {"headset", AVAudioSessionPortHeadphones},
    {"handset", AVAudioSessionPortBuiltInReceiver},
    {"tv", AVAudioSessionPortHDMI},
    {"hifi", AVAudioSessionPortLineOut},
};

}  // namespace

std::string pulsePortType(const PulseOutput& output) {
    // Tested first, or a Bluetooth sink whose port has the headset type would count as wired
    // headphones.
    if (output.bus == "bluetooth") {
        return AVAudioSessionPortBluetoothA2DP;
    }
    const auto* byType = std::find_if(
        std::begin(kPortTypes), std::end(kPortTypes),
        [&output](const ByPortType& entry) { return entry.portType == output.portType; });
    if (byType != std::end(kPortTypes)) {
        return byType->type;
    }
    // Reached when the port type is not in the table: "analog-output-headphones" contains
    // "headphone" and so gives the headphones type.
    const auto* byName =
        std::find_if(std::begin(kPortNames), std::end(kPortNames), [&output](const ByName& entry) {
            return output.port.find(entry.part) != std::string::npos;
        });
    if (byName != std::end(kPortNames)) {
        return byName->type;
    }
    const auto* byForm =
        std::find_if(std::begin(kFormFactors), std::end(kFormFactors),
                     [&output](const ByName& entry) { return entry.part == output.formFactor; });
    return byForm != std::end(kFormFactors) ? byForm->type : "";
}

// Does not check that the routes differ: the same sink and port on both sides, still present and
// plugged in, give 8.
int pulseRouteChangeReason(const PulseRoute& before, const PulseRoute& after, bool overridden) {
    constexpr int kNewDeviceAvailable = 1;
    constexpr int kOldDeviceUnavailable = 2;
    constexpr int kOverride = 4;
    constexpr int kRouteConfigChange = 8;
    if (overridden) {
        return kOverride;
    }
    const bool sinkGone = !before.sink.empty() && !after.sinks.contains(before.sink);
    // Unplugged ports are known for the default sink only, so port names can be compared only
    // while the sink stays the same.
    const bool portUnplugged =
        before.sink == after.sink && after.unpluggedPorts.contains(before.port);
    // Loss is tested before arrival: when the old sink is removed and a new one takes over in the
    // same step, the answer is 2, not 1.
    if (sinkGone || portUnplugged || after.sink.empty()) {
        return kOldDeviceUnavailable;
    }
    // Also true when there was no sound server before, as the earlier set of sinks is then empty.
    const bool sinkNew = !before.sinks.contains(after.sink);
    const bool portPlugged =
        before.sink == after.sink && before.unpluggedPorts.contains(after.port);
    if (sinkNew || portPlugged) {
        return kNewDeviceAvailable;
    }
    return kRouteConfigChange;
}

}  // namespace marlet
