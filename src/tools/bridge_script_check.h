#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace marlet {

// A game keeps its own copy of the page bridge script (www/marlet.js). A copy from an older
// marlet speaks an older protocol: results that this runtime sends differently (large binary
// ones by URL, say) would reach the page in a form it does not know. One line saying so and how
// to update, or none when the copy is this runtime's own or the game has none.
std::optional<std::string> outdatedBridgeScript(const std::filesystem::path& appDir);

}  // namespace marlet
