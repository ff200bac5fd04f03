#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet run APP_DIR [OPTIONS]`: runs the application in a window on WebKitGTK (see
// kRunUsage in run_options.h). Returns the exit status.
int runRunCommand(std::span<const std::string_view> args);

}  // namespace marlet
