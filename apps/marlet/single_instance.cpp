/*
 * Keeps one process per container folder by an fcntl write lock, and lets a later process ask the
 * lock's holder to show its window. acquire() either returns an object that owns the locked
 * descriptor or reports the holder's pid, which the caller can pass to askToShow(). That call
 * connects to an abstract socket whose name both sides derive from the folder, sends one byte and
 * reads one byte back. On the holder's side answerShowRequests() starts a thread that runs
 * serve(), and stopAnswering() ends it before the lock is released.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace marlet {

namespace fs = std::filesystem;

namespace {

constexpr char kShowRequest = 's';
constexpr char kShownAnswer = 'y';
constexpr char kHeadlessAnswer = 'n';
// Bounds the wait on either side. Since serve() handles one connection at a time, a silent client
// delays the others by up to two seconds.
constexpr int kAnswerWaitMilliseconds = 2000;

std::runtime_error systemError(std::string_view what, const fs::path& path) {
    return std::runtime_error(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

// An abstract socket (no file to leave behind), named after the container folder's identity
// so that every path to it names the same socket.
std::string socketNameFor(const fs::path& container) {
    struct stat status {};
    if (::stat(container.c_str(), &status) != 0) {
        return {};
    }
    // Device 0x801 and inode 0x2a give "marlet-instance-801-2a". With 16 hex digits for both
    // numbers the name has 49 characters, well within sun_path.
    return fmt::format("marlet-instance-{:x}-{:x}", static_cast<unsigned long long>(status.st_dev),
                       static_cast<unsigned long long>(status.st_ino));
}

sockaddr_un addressFor(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The leading NUL makes the name abstract.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // An abstract name is delimited by this length, not by a terminator; counting the padding
    // zeros would make it a different name.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

std::optional<ucred> peerOf(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return std::nullopt;
    }
    return peer;
}

bool sameUser(int connection) {
    const auto peer = peerOf(connection);
    return peer && peer->uid == ::geteuid();
}

// True also when the peer has hung up, so callers still check that read() returns a byte. An
// interrupted poll starts again with the full timeout.
bool waitReadable(int fd, int milliseconds) {
    pollfd wait{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::acquire(const fs::path& container, pid_t& holder) {
    std::error_code ec;
    fs::create_directories(container, ec);
    if (ec) {
        throw std::runtime_error(
            fmt::format("cannot make the data folder {}: {}", container.string(), ec.message()));
    }
    const fs::path file = container / kLockFileName;
    // Close-on-exec: a process started from here (WebKit's, the display server) must not keep
    // the file, and with it the lock, open.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw systemError("cannot open", file);
    }
    // The zeroed l_start and l_len make the lock cover the whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_SETLK, &lock) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // POSIX allows either error for a lock held elsewhere; others are real failures.
        if (errno != EACCES && errno != EAGAIN) {
            // Built before close(), which may overwrite errno.
            const auto error = systemError("cannot lock", file);
            ::close(fd);
            throw error;
        }
        struct flock held {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &held) != 0) {
            const auto error = systemError("cannot lock", file);
            ::close(fd);
            throw error;
        }
        // Let go between the two calls: try again.
        if (held.l_type == F_UNLCK) {
            continue;
        }
        ::close(fd);
        holder = held.l_pid;
        return nullptr;
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(fd, socketNameFor(container)));
}

SingleInstance::~SingleInstance() {
    stopAnswering();
    // Closing the file lets go of the lock.
    ::close(lockFd_);
}

void SingleInstance::stopAnswering() {
    // Set before the shutdown that wakes accept4(), so the thread finds it when it next tests the
    // loop. Must not be called from `show`, as the thread would then join itself.
    stopping_ = true;
    if (listenFd_ >= 0) {
        ::shutdown(listenFd_, SHUT_RDWR);
    }
    if (answering_.joinable()) {
        answering_.join();
    }
    // Closed only after the join; otherwise the thread could call accept4() on a descriptor number
    // already reused.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void SingleInstance::answerShowRequests(std::function<bool()> show) {
    if (socketName_.empty() || listenFd_ >= 0) {
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    socklen_t length = 0;
    const sockaddr_un address = addressFor(socketName_, length);
    // If the name is taken, the instance keeps its lock and merely goes without answering.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    // Assigned before the thread starts, because serve() reads it.
    listenFd_ = fd;
    answering_ = std::thread([this, show = std::move(show)] { serve(show); });
}

void SingleInstance::serve(const std::function<bool()>& show) {
    while (!stopping_) {
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // Shutting down the listening socket makes accept4() fail, which ends the thread here.
            return;
        }
        char request = 0;
        if (sameUser(connection) && waitReadable(connection, kAnswerWaitMilliseconds) &&
            ::read(connection, &request, 1) == 1 && request == kShowRequest) {
            const char answer = show() ? kShownAnswer : kHeadlessAnswer;
            // MSG_NOSIGNAL keeps a client that has already left from killing this process with
            // SIGPIPE.
            [[maybe_unused]] const ssize_t sent = ::send(connection, &answer, 1, MSG_NOSIGNAL);
        }
        ::close(connection);
    }
}

SingleInstance::Shown SingleInstance::askToShow(const fs::path& container, pid_t holder) {
    const std::string name = socketNameFor(container);
    const int fd = name.empty() ? -1 : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Shown::NoAnswer;
    }
    socklen_t length = 0;
    const sockaddr_un address = addressFor(name, length);
    char answer = 0;
    const auto isHolder = [fd, holder] {
        const auto peer = peerOf(fd);
        return peer && peer->pid == holder && peer->uid == ::geteuid();
    };
    // The peer is checked after connecting and before anything is sent; a failure at any step
    // yields NoAnswer.
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                          isHolder() && ::send(fd, &kShowRequest, 1, MSG_NOSIGNAL) == 1 &&
                          waitReadable(fd, kAnswerWaitMilliseconds) && ::read(fd, &answer, 1) == 1;
    ::close(fd);
    if (!answered) {
        return Shown::NoAnswer;
    }
    return answer == kShownAnswer ? Shown::Shown : Shown::Headless;
}

}  // namespace marlet
