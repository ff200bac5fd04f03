#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace marlet {

// Facts about files that the device's own file system keeps and Linux keeps elsewhere: the
// backup-exclusion flag (an extended attribute) and the free space of a volume. Shared by the
// file service and the web storage backup.

// The extended attribute that marks a file or folder as left out of the device backup; its
// value is "1". The backup-exclusion flag of the phone's file system has no Linux equivalent.
inline constexpr std::string_view kExcludedFromBackupAttribute = "user.marlet.excluded-from-backup";

// Sets or clears the flag on the item open at the descriptor (not an O_PATH one) or at the
// path (a symbolic link at its end is followed). Nullopt on success, else the errno value
// (ENOTSUP where the file system keeps no extended attributes).
std::optional<int> setExcludedFromBackup(int fd, bool excluded);
std::optional<int> setExcludedFromBackup(const std::filesystem::path& path, bool excluded);

// Whether the flag is set; false when it cannot be read.
bool isExcludedFromBackup(const std::filesystem::path& path);

// The bytes an unprivileged user may still write on the volume that holds the path, or none
// when the system cannot tell.
std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path& path);

// Opens `relative` below the folder open at `folder` the way the kernel confines it
// (openat2 with RESOLVE_BENEATH): no "..", absolute path or symbolic link may lead out of the
// folder (EXDEV then), and "/proc" magic links are refused. The empty path is the folder
// itself; a path holding a NUL byte names nothing (EILSEQ). Returns the new descriptor, or -1
// with errno set.
int openBeneath(int folder, std::string_view relative, int flags, unsigned mode = 0);

}  // namespace marlet
