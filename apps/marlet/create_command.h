#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet create DIR [--id ID] [--name NAME]`: writes a new application folder that runs at
// once with `marlet run DIR`. Returns the exit status.
int runCreateCommand(std::span<const std::string_view> args);

}  // namespace marlet
