#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet package APP_DIR [--output DIR]`: builds a Debian package of the application.
// Returns the exit status.
int runPackageCommand(std::span<const std::string_view> args);

}  // namespace marlet
