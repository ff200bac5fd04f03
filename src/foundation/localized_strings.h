#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marlet {

// The text for the key in a strings table of a resource folder, as a bundle localises it: the
// table "<table>.strings" in the .lproj of each of the user's languages in turn ("fr_CA.lproj",
// then "fr.lproj"), then in that of the development language, then in Base.lproj, then in the
// folder itself. Tables are property lists (XML or binary) or text ("key" = "value";). Without
// a table that has the key, the key itself.
std::string localizedStringForKey(const std::filesystem::path& folder, std::string_view key,
                                  const std::vector<std::string>& languages,
                                  std::string_view developmentLanguage,
                                  std::string_view table = "Localizable");

}  // namespace marlet
