#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/result.h"

namespace marlet {

// Replaces the file's content all at once: the data goes to a temporary file in the same
// folder, is flushed to disk, then renamed over the target, so a reader (or a crash) sees the
// old content or the new, never a part. Missing parent folders are created; an existing file
// keeps its permissions. Nullopt on success.
std::optional<Error> writeFileAtomically(const std::filesystem::path& path, std::string_view data);

}  // namespace marlet
