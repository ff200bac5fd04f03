#pragma once

#include <span>
#include <string_view>

namespace marlet {

// `marlet doctor`: checks what a run needs, one line each with what to fix. Returns 0 when
// everything a run needs is in place, 1 otherwise.
int runDoctorCommand(std::span<const std::string_view> args);

}  // namespace marlet
