#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace marlet {

// Why `folder` is not an application folder (a folder with a config.xml), in one line that
// says what to do, or none when it is one. Said by every command that takes APP_DIR, before
// anything starts.
std::optional<std::string> notAnApplicationFolder(const std::filesystem::path& folder);

}  // namespace marlet
