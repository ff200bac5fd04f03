#include "foundation/atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "foundation/file_descriptor.h"

namespace marlet {
namespace {

constexpr int kNameAttempts = 100;
// Keeps the temporary name within the system's limit for any target name.
constexpr std::size_t kNameStem = 64;

// Makes the rename itself durable; a failure here leaves the new content in place.
void syncFolder(int folder) {
    FileDescriptor self(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (self) {
        ::fsync(self.get());
    }
}

}  // namespace

std::string temporaryNameFor(std::string_view name) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return fmt::format(".{}.{:x}{:08x}.tmp", name.substr(0, kNameStem), counter.fetch_add(1),
                       random());
}

int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::optional<int> replaceFileAt(int folder, std::string_view name, unsigned newFileMode,
                                 const std::function<int(int fd)>& fill) {
    const std::string target(name);
    std::string temporary;
    FileDescriptor file;
    for (int attempt = 0; attempt < kNameAttempts && !file; ++attempt) {
        temporary = temporaryNameFor(name);
        file = FileDescriptor(::openat(folder, temporary.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                       static_cast<mode_t>(newFileMode)));
        if (!file && errno != EEXIST) {
            return errno;
        }
    }
    if (!file) {
        return EEXIST;
    }
    struct stat existing {};
    if (::fstatat(folder, target.c_str(), &existing, 0) == 0) {
        ::fchmod(file.get(), existing.st_mode & 07777);
    }
    int error = fill(file.get());
    if (error == 0 && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (::close(file.release()) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return error;
    }
    syncFolder(folder);
    return std::nullopt;
}

std::optional<Error> writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return Error{fmt::format("cannot create {}: {}", folder.string(), ec.message())};
    }
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<int> error;
    if (!folderFd) {
        error = errno;
    } else {
        error = replaceFileAt(folderFd.get(), path.filename().string(), 0600,
                              [data](int fd) { return writeAll(fd, data); });
    }
    if (error) {
        return Error{fmt::format("cannot replace {}: {}", path.string(),
                                 std::system_category().message(*error))};
    }
    return std::nullopt;
}

}  // namespace marlet
