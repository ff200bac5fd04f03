#pragma once

#include <optional>
#include <string>

// What `marlet doctor` asks of the desktop's libraries, without their types.
namespace marlet::system_probe {

// The WebKitGTK library in use ("2.44.1") and the one the program was built against.
std::string webKitGtkRuntimeVersion();
std::string webKitGtkBuildVersion();

// Why no sound server answers (PulseAudio, or PipeWire's PulseAudio service); none when one
// does. Waits a few seconds at most.
std::optional<std::string> soundServerProblem();

}  // namespace marlet::system_probe
