#include "foundation/localized_strings.h"

#include <algorithm>
#include <system_error>

#include "foundation/strings_table.h"

namespace marlet {
namespace {

// A language as a folder names it: "fr-CA" and "fr_CA" are both "fr_CA".
std::string folderLanguage(std::string_view language) {
    std::string name(language);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void addPlace(std::vector<std::filesystem::path>& places, std::filesystem::path place) {
    if (std::find(places.begin(), places.end(), place) == places.end()) {
        places.push_back(std::move(place));
    }
}

}  // namespace

std::string localizedStringForKey(const std::filesystem::path& folder, std::string_view key,
                                  const std::vector<std::string>& languages,
                                  std::string_view developmentLanguage, std::string_view table) {
    std::vector<std::filesystem::path> places;
    std::vector<std::string> wanted(languages);
    wanted.emplace_back(developmentLanguage);
    for (const std::string& language : wanted) {
        const std::string name = folderLanguage(language);
        if (name.empty()) {
            continue;
        }
        addPlace(places, folder / (name + ".lproj"));
        // A regional language falls back to its language.
        if (const std::size_t region = name.find('_'); region != std::string::npos) {
            addPlace(places, folder / (name.substr(0, region) + ".lproj"));
        }
    }
    addPlace(places, folder / "Base.lproj");
    addPlace(places, folder);
    const std::string fileName = std::string(table) + ".strings";
    for (const auto& place : places) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(place / fileName, ignored)) {
            continue;
        }
        const auto strings = readStringsFile(place / fileName);
        if (!strings) {
            continue;
        }
        if (auto found = strings->find(key); found != strings->end()) {
            return found->second;
        }
    }
    return std::string(key);
}

}  // namespace marlet
