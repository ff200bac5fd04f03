/*
 * Wraps Linux calls for extended attributes, free space and confined opening. The setters turn a
 * call's result into an optional errno value through two small helpers, while openBeneath leaves
 * its error in errno as open does.
 */
#include "foundation/file_facts.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace marlet {
namespace {

constexpr char kExcludedValue[] = "1";

// Reads errno, so it must be called directly after the system call, with nothing between that
// could change it.
std::optional<int> failed(int result) {
    return result == 0 ? std::nullopt : std::optional<int>(errno);
}

// Clearing a flag that is not there is no failure.
std::optional<int> cleared(int result) {
    if (result != 0 && errno == ENODATA) {
        return std::nullopt;
    }
    return failed(result);
}

}  // namespace

std::optional<int> setExcludedFromBackup(int fd, bool excluded) {
    // The system call needs a NUL-terminated name, which a string_view does not promise, hence the
    // copy.
    const std::string name(kExcludedFromBackupAttribute);
    if (excluded) {
        return failed(::fsetxattr(fd, name.c_str(), kExcludedValue, sizeof kExcludedValue - 1, 0));
    }
    return cleared(::fremovexattr(fd, name.c_str()));
}

std::optional<int> setExcludedFromBackup(const std::filesystem::path& path, bool excluded) {
    const std::string name(kExcludedFromBackupAttribute);
    if (excluded) {
        return failed(
            ::setxattr(path.c_str(), name.c_str(), kExcludedValue, sizeof kExcludedValue - 1, 0));
    }
    return cleared(::removexattr(path.c_str(), name.c_str()));
}

bool isExcludedFromBackup(const std::filesystem::path& path) {
    const std::string name(kExcludedFromBackupAttribute);
    char value[sizeof kExcludedValue] = {};
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    // The size test comes first so that a failed read's -1 is never converted to a huge length.
    return size == static_cast<ssize_t>(sizeof kExcludedValue - 1) &&
           std::string_view(value, static_cast<std::size_t>(size)) == kExcludedValue;
}

std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path& path) {
    struct statvfs facts {};
    if (::statvfs(path.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    // Widened before multiplying so the product is computed in 64 bits; 1000 free blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

int openBeneath(int folder, std::string_view relative, int flags, unsigned mode) {
    // A NUL byte would cut the path short: it names nothing.
    if (relative.find('\0') != std::string_view::npos) {
        errno = EILSEQ;
        return -1;
    }
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    // O_TMPFILE includes the O_DIRECTORY bit, so all its bits must match, or opening a plain
    // directory would count as creating. The distinction matters because openat2 refuses a
    // non-zero mode with EINVAL when nothing is created.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(static_cast<unsigned>(flags) | O_CLOEXEC);
    how.mode = creates ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
}

}  // namespace marlet
