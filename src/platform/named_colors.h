#pragma once

#include <optional>
#include <string_view>

#include "platform/color.h"

namespace marlet {

// The colour class's named colours by the name of their class operation ("blackColor",
// "clearColor"); none for a name the class does not offer. Names are case-sensitive.
std::optional<Color> namedColor(std::string_view operation);

}  // namespace marlet
