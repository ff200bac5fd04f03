#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet serve --root DIR [--root DIR ...] [--port N] [--verbose]`: runs the loopback
// server alone, in the foreground, until SIGINT or SIGTERM. Returns the exit status.
int runServeCommand(std::span<const std::string_view> args);

}  // namespace marlet
