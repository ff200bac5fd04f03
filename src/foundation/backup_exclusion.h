#pragma once

#include <filesystem>
#include <optional>

#include "foundation/result.h"

namespace marlet {

// The extended attribute that marks a file or folder as left out of the device's backups (the
// desktop's counterpart of the phone's excluded-from-backup flag).
inline constexpr char kExcludedFromBackupAttribute[] = "user.marlet.exclude-from-backup";

// Marks the item excluded from backups, or takes the mark away. Nullopt on success; an error
// when the item is missing or its file system keeps no user attributes.
std::optional<Error> setExcludedFromBackup(const std::filesystem::path& path, bool excluded);

// Whether the item carries the mark; false when it cannot be read.
bool isExcludedFromBackup(const std::filesystem::path& path);

}  // namespace marlet
