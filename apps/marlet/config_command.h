#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet config APP_DIR`: prints what APP_DIR/config.xml configures, as pretty JSON.
// Returns the exit status; a missing or malformed file throws ConfigurationError.
int runConfigCommand(std::span<const std::string_view> args);

}  // namespace marlet
