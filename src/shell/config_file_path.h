#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace marlet {

// Where the configuration file is: `configFile` (default "config.xml") as an absolute path, or
// else looked up in the bundle folder. Throws ConfigurationError when there is no such file.
std::filesystem::path configFilePath(const std::filesystem::path& bundlePath,
                                     const std::optional<std::string>& configFile);

}  // namespace marlet
