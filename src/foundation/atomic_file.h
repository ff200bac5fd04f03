#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/result.h"

namespace marlet {

// Replaces the file's content all at once: the data goes to a temporary file in the same
// folder, is flushed to disk, then renamed over the target, so a reader (or a crash) sees the
// old content or the new, never a part. Missing parent folders are created; an existing file
// keeps its permissions, a new one is readable by its owner only. Nullopt on success.
std::optional<Error> writeFileAtomically(const std::filesystem::path& path, std::string_view data);

// The same for the file `name` (one path component) in the folder open at `folder`: `fill`
// writes the new content to the descriptor it is given (open for reading and writing, empty)
// and answers 0 or an errno value. A new file gets newFileMode less the umask. Until the final
// rename nothing at `name` changes; on any failure the temporary file is removed. Nullopt on
// success, else the errno value of the step that failed.
std::optional<int> replaceFileAt(int folder, std::string_view name, unsigned newFileMode,
                                 const std::function<int(int fd)>& fill);

// A hidden name for a temporary entry beside `name` that is unlikely to be in use (callers
// create it exclusively and try another on EEXIST).
std::string temporaryNameFor(std::string_view name);

// Whether the name is one that temporaryNameFor gives.
bool isTemporaryName(std::string_view name);

// Removes, anywhere below the folder, the temporary entries (files or whole trees) that a
// process killed mid-write left behind: those changed before `madeBefore`, so that writes under
// way in this process, whose entries are newer, are left alone. Links are never followed.
// Returns how many it removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder,
                                   std::chrono::system_clock::time_point madeBefore);

// When this process started, near enough: entries made before it are no one's work in progress.
std::chrono::system_clock::time_point processStartTime();

// Writes all the bytes, retrying short writes; 0 or the errno value.
int writeAll(int fd, std::string_view data);

}  // namespace marlet
