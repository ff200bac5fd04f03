#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/result.h"

namespace marlet {

// What a new application folder is made for.
struct AppTemplateValues {
    std::string identifier;  // reverse-DNS (isReverseDnsIdentifier)
    std::string name;        // shown as the window's and the page's title
};

// Why a name cannot be an application's name (control characters, empty, too long); none when
// it can.
std::optional<std::string> appNameProblem(std::string_view name);

// Writes a new application folder at `folder` from the embedded template: config.xml listing
// every plugin, Info.plist, launch images and www/ with the page bridge script and a starter
// page. `folder` must not exist or be an empty folder, and its parent must exist. The files are
// written to a hidden folder beside it which is then renamed into place, so a failure leaves
// nothing behind. Nullopt on success, else one line saying what went wrong.
std::optional<Error> createAppFolder(const std::filesystem::path& folder,
                                     const AppTemplateValues& values);

}  // namespace marlet
