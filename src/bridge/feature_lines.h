#pragma once

#include <string>
#include <string_view>

namespace marlet {

// The config.xml lines that give the page a service, for a message to a developer who called
// one that is not there: the feature with the class of Marlet's own plugin of that name
// (matched without regard to case, as the runtime matches feature names), or a placeholder
// class for a plugin of their own.
std::string featureLinesFor(std::string_view service);

}  // namespace marlet
