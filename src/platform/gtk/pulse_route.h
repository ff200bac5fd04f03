#pragma once

#include <set>
#include <string>
#include <string_view>

namespace marlet {

// What the sound server says of the output the sound goes to: its sink, with its active port
// (if it has ports) and the sink's device properties.
struct PulseOutput {
    std::string sink{};
    std::string port{};
    // The port's pa_device_port_type_t (0 unknown).
    int portType = 0;
    // The sink's "device.form_factor" and "device.bus" properties.
    std::string formFactor{};
    std::string bus{};
};

// The route as far as its changes are concerned.
struct PulseRoute {
    // The default sink and its active port; empty without a sound server.
    std::string sink{};
    std::string port{};
    // Every sink, and the default sink's ports that have nothing plugged in.
    std::set<std::string> sinks{};
    std::set<std::string> unpluggedPorts{};

    bool sameOutput(const PulseRoute& other) const {
        return sink == other.sink && port == other.port;
    }
};

// The audio session's port type for the output (AVAudioSessionPort...), or empty when none
// fits: a Bluetooth sink is A2DP, then the port's type decides, then its name, then the sink's
// form factor.
std::string pulsePortType(const PulseOutput& output);

// The route-change reason nearest to what changed: 4 when this application overrode the
// output, 2 when the old output went (its sink removed, its port unplugged), 1 when the new one
// came (a new sink, a port just plugged in), 8 for any other change.
int pulseRouteChangeReason(const PulseRoute& before, const PulseRoute& after, bool overridden);

}  // namespace marlet
