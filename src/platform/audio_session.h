#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlet {

// Posted by the audio session on the main thread after the audio route changed; the user
// info is a dictionary with the reason's number under AVAudioSessionRouteChangeReasonKey
// (1 new device available, 2 old device unavailable, 3 category change, 4 override, 6 wake
// from sleep, 7 no suitable route for category, 8 route configuration change).
inline constexpr char AVAudioSessionRouteChangeNotification[] =
    "AVAudioSessionRouteChangeNotification";
inline constexpr char AVAudioSessionRouteChangeReasonKey[] = "AVAudioSessionRouteChangeReasonKey";

// The port types of a route's outputs.
inline constexpr char AVAudioSessionPortLineOut[] = "LineOut";
inline constexpr char AVAudioSessionPortHeadphones[] = "Headphones";
inline constexpr char AVAudioSessionPortBluetoothA2DP[] = "BluetoothA2DPOutput";
inline constexpr char AVAudioSessionPortBuiltInReceiver[] = "Receiver";
inline constexpr char AVAudioSessionPortBuiltInSpeaker[] = "Speaker";
inline constexpr char AVAudioSessionPortHDMI[] = "HDMIOutput";
inline constexpr char AVAudioSessionPortAirPlay[] = "AirPlay";
inline constexpr char AVAudioSessionPortBluetoothLE[] = "BluetoothLE";

inline constexpr char AVAudioSessionCategoryPlayAndRecord[] = "AVAudioSessionCategoryPlayAndRecord";

// Where the sound goes: the application's shared audio session. Operations answer none, or
// the description of the error that stopped them.
class AudioSession {
  public:
    enum class PortOverride {
        // The route's own outputs.
        None,
        // The built-in speaker.
        Speaker,
    };

    virtual ~AudioSession() = default;

    virtual std::optional<std::string> setActive(bool active) = 0;
    virtual std::optional<std::string> setCategory(std::string_view category) = 0;
    // Route changes are posted from this call on at the latest: a session may reach the sound
    // system only once something asks about the route.
    virtual void watchRoute() = 0;
    virtual std::optional<std::string> overrideOutputAudioPort(PortOverride port) = 0;
    // The port types of the current route's outputs, in the route's order.
    virtual std::vector<std::string> currentRouteOutputs() const = 0;
};

}  // namespace marlet
