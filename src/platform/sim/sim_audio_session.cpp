/*
 * Records what is asked of the audio session and lets a test fail an override or announce a route
 * change.
 */
#include "platform/sim/sim_audio_session.h"

#include <utility>

#include "foundation/notification_center.h"

namespace marlet {

std::optional<std::string> SimAudioSession::setActive(bool active) {
    active_ = active;
    return std::nullopt;
}

std::optional<std::string> SimAudioSession::setCategory(std::string_view category) {
    categories_.emplace_back(category);
    return std::nullopt;
}

std::optional<std::string> SimAudioSession::overrideOutputAudioPort(PortOverride port) {
    overrides_.push_back(port);
    // Returning the error also clears it, so it fails one call only; the refused override is still
    // recorded.
    return std::exchange(overrideError_, std::nullopt);
}

void SimAudioSession::changeRoute(int reason) {
    Dictionary info;
    info.set(AVAudioSessionRouteChangeReasonKey, Value(reason));
    // Leaves the outputs alone: call setOutputs() first if observers should find a new route.
    center_.post(AVAudioSessionRouteChangeNotification, this, Value(std::move(info)));
}

}  // namespace marlet
