/*
 * Looks a key up in one folder after another, from the most specific locale to the resource folder
 * itself. A place whose table is absent, unreadable, not a dictionary or has no string for the key
 * only moves the search on, so the caller gets some text in any case. Tables are read afresh on
 * each call, with nothing cached.
 */
#include "foundation/localized_strings.h"

#include <system_error>
#include <vector>

#include "foundation/property_list.h"

namespace marlet {

std::string localizedStringForKey(const std::filesystem::path& folder, std::string_view key,
                                  std::string_view localeIdentifier, std::string_view table) {
    std::vector<std::filesystem::path> places;
    if (!localeIdentifier.empty()) {
        places.push_back(folder / (std::string(localeIdentifier) + ".lproj"));
        // "fr_CA" gives "fr"; without an underscore the whole identifier is kept and no second
        // folder is added.
        const std::string_view language = localeIdentifier.substr(0, localeIdentifier.find('_'));
        if (language != localeIdentifier) {
            places.push_back(folder / (std::string(language) + ".lproj"));
        }
    }
    places.push_back(folder / "Base.lproj");
    places.push_back(folder);
    const std::string fileName = std::string(table) + ".strings";
    for (const auto& place : places) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(place / fileName, ignored)) {
            continue;
        }
        auto strings = readPropertyListFile(place / fileName);
        const Dictionary* entries = strings ? strings->dictionary() : nullptr;
        const Value* text = entries != nullptr ? entries->find(key) : nullptr;
        if (text != nullptr && text->string() != nullptr) {
            return *text->string();
        }
    }
    return std::string(key);
}

}  // namespace marlet
