/*
 * Keeps a one-byte mark on a file or folder in an extended attribute. Setting and reading share
 * one constant, and neither function holds state, so the file system has the only record.
 */
#include "foundation/backup_exclusion.h"

#include <fmt/format.h>
#include <sys/xattr.h>

#include <cerrno>
#include <system_error>

namespace marlet {

namespace {

constexpr char kExcluded[] = "1";

}  // namespace

std::optional<Error> setExcludedFromBackup(const std::filesystem::path& path, bool excluded) {
    const int result = excluded ? ::setxattr(path.c_str(), kExcludedFromBackupAttribute, kExcluded,
                                             sizeof kExcluded - 1, 0)
                                : ::removexattr(path.c_str(), kExcludedFromBackupAttribute);
    // Taking away a mark that is not there succeeds, as long as the item exists.
    if (result == 0 || (!excluded && errno == ENODATA)) {
        return std::nullopt;
    }
    return Error{fmt::format("cannot {} {}: {}", excluded ? "exclude" : "include", path.string(),
                             std::system_category().message(errno))};
}

bool isExcludedFromBackup(const std::filesystem::path& path) {
    // One byte larger than the mark, so a longer value gives size 2 or an ERANGE failure and is
    // not taken for it.
    char value[sizeof kExcluded] = {};
    const ssize_t size =
        ::getxattr(path.c_str(), kExcludedFromBackupAttribute, value, sizeof value);
    return size == sizeof kExcluded - 1 && value[0] == kExcluded[0];
}

}  // namespace marlet
