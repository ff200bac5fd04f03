#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace marlet {

// The text for the key in a strings table of a resource folder, as a bundle localises it: the
// table "<table>.strings" in the folder's .lproj for the locale ("fr_CA.lproj", then
// "fr.lproj"), then in Base.lproj, then in the folder itself. Tables are property lists (XML
// or binary, the form a built application holds) of strings by key. Without a table that has
// the key, the key itself.
std::string localizedStringForKey(const std::filesystem::path& folder, std::string_view key,
                                  std::string_view localeIdentifier,
                                  std::string_view table = "Localizable");

}  // namespace marlet
