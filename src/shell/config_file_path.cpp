/*
 * Turns an optional file name into the path of an existing file or throws; a relative name is
 * tried against the bundle folder, not the working directory.
 */
#include "shell/config_file_path.h"

#include <fmt/format.h>

#include <system_error>

#include "shell/configuration_error.h"

namespace marlet {

std::filesystem::path configFilePath(const std::filesystem::path& bundlePath,
                                     const std::optional<std::string>& configFile) {
    const std::string name = configFile.value_or("config.xml");
    std::filesystem::path path(name);
    std::error_code error;
    if (!path.is_absolute()) {
        path = bundlePath / name;
        // With an error_code, exists answers false instead of throwing when the check itself
        // fails, so that case ends in ConfigurationError too.
        if (!std::filesystem::exists(path, error)) {
            throw ConfigurationError(fmt::format("ERROR: {} not found in the main bundle!", name));
        }
    }
    if (!std::filesystem::exists(path, error)) {
        throw ConfigurationError(fmt::format(
            "ERROR: {} does not exist. Please run marlet-ios/bin/marlet_plist_to_config_xml "
            "path/to/project.",
            path.string()));
    }
    return path;
}

}  // namespace marlet
