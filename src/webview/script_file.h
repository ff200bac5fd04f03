#pragma once

#include <filesystem>
#include <string>

#include "foundation/result.h"

namespace marlet {

// The whole file as UTF-8 text; an error when it cannot be read or is not valid UTF-8.
Result<std::string> readUtf8File(const std::filesystem::path& path);

}  // namespace marlet
