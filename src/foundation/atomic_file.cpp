#include "foundation/atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/file_descriptor.h"

namespace marlet {
namespace {

constexpr int kNameAttempts = 100;
// Keeps the temporary name within the system's limit for any target name.
constexpr std::size_t kNameStem = 64;
// Distinct from the names people give files, so that the sweep after a crash takes only ours.
constexpr std::string_view kTemporarySuffix = ".mlttmp";
// The counter (at least one hex digit) and the random part (eight).
constexpr std::size_t kMinimumHexDigits = 9;

// Taken once during static initialisation. As the cut-off for removeStaleTemporaries it separates
// leftovers of earlier runs from files this process is writing.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

// Makes the rename itself durable; a failure here leaves the new content in place.
void syncFolder(int folder) {
    // Opens a readable descriptor of its own, because fsync refuses one opened with O_PATH, which
    // is enough for the other calls on the folder.
    FileDescriptor self(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (self) {
        ::fsync(self.get());
    }
}

// The names of the extended attributes of the file open at fd; empty when it has none or the
// file system keeps none.
std::vector<std::string> attributeNames(int fd) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0) {
            return {};
        }
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return {};
        }
        // Grew in between: ask again.
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

// Gives the replacement the extended attributes of the file it replaces (the backup-exclusion
// flag among them), so that a new content never changes what the file is marked with. The
// user's own attributes must come across (0 or the errno value); those of other namespaces
// (access lists, security labels) are copied where the process may set them.
int copyAttributes(int from, int to) {
    for (const std::string& name : attributeNames(from)) {
        std::vector<char> value;
        ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        }
        const bool own = name.starts_with("user.");
        if (size < 0) {
            if (own && errno != ENODATA) {
                return errno;
            }
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0 &&
            own) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

std::string temporaryNameFor(std::string_view name) {
    static std::atomic<unsigned> counter{0};
    // Drawn afresh each time: a generator kept per thread would put its 5 KB of state in the
    // static TLS block of every thread of the process, WebKit's and the GL driver's included.
    return fmt::format(".{}.{:x}{:08x}{}", name.substr(0, kNameStem), counter.fetch_add(1),
                       std::random_device{}(), kTemporarySuffix);
}

bool isTemporaryName(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dot = name.rfind('.');
    // The dot found must be the one before the hex digits. At 0 it is the leading dot, so there is
    // no second one; npos means the name was the bare suffix.
    if (dot == 0 || dot == std::string_view::npos) {
        return false;
    }
    const std::string_view hex = name.substr(dot + 1);
    return hex.size() >= kMinimumHexDigits &&
           hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::chrono::system_clock::time_point processStartTime() {
    return kProcessStart;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder,
                                   std::chrono::system_clock::time_point madeBefore) {
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    std::error_code ec;
    // The error_code forms are used throughout so that nothing throws. A folder that cannot be
    // read gives 0, and an error midway ends the sweep with the count so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!isTemporaryName(it->path().filename().string())) {
            continue;
        }
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            // A matching directory is handled as a whole, so the iterator must not descend into
            // what may be removed below.
            it.disable_recursion_pending();
        }
        struct stat facts {};
        // lstat judges a symbolic link by its own times, not its target's. The status change time
        // is used because, unlike the modification time, programs cannot set it to a chosen value.
        if (::lstat(it->path().c_str(), &facts) != 0) {
            continue;
        }
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(facts.st_ctim.tv_sec) +
                std::chrono::nanoseconds(facts.st_ctim.tv_nsec)));
        if (changed < madeBefore && fs::remove_all(it->path(), ignored) > 0) {
            ++removed;
        }
    }
    return removed;
}

int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take only part of the data, so the loop drops what was written and goes on. A
        // call interrupted by a signal before writing anything is simply repeated.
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
    int error = 0;
    struct stat existing {};
    FileDescriptor old(
        ::openat(folder, target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (old && ::fstat(old.get(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(file.get(), existing.st_mode & 07777);
        error = copyAttributes(old.get(), file.get());
    } else if (!old && ::fstatat(folder, target.c_str(), &existing, 0) == 0) {
        // There but not readable: its permissions still carry over.
        ::fchmod(file.get(), existing.st_mode & 07777);
    }
    old.reset();
    if (error == 0) {
        error = fill(file.get());
    }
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
    // A bare name such as "notes.txt" has no parent path, and an empty path cannot be opened, so
    // the current directory stands in.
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
