#include "foundation/atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace marlet {
namespace {

Error systemError(std::string_view action, const std::string& path, int error) {
    return Error{
        fmt::format("cannot {} {}: {}", action, path, std::system_category().message(error))};
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here leaves the new content in place.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<Error> writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return Error{fmt::format("cannot create {}: {}", folder.string(), ec.message())};
    }

    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return systemError("create a temporary file in", folder.string(), errno);
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    std::optional<Error> failure;
    if (!writeAll(fd, data)) {
        failure = systemError("write", temporary, errno);
    } else if (::fsync(fd) != 0) {
        failure = systemError("flush", temporary, errno);
    }
    if (::close(fd) != 0 && !failure) {
        failure = systemError("close", temporary, errno);
    }
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = systemError("replace", path.string(), errno);
    }
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    syncFolder(folder);
    return std::nullopt;
}

}  // namespace marlet
