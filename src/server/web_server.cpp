#include "server/web_server.h"

#include <microhttpd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/file_descriptor.h"
#include "server/loopback_socket.h"
#include "server/request_handler.h"
#include "server/server_log.h"

namespace marlet {
namespace {

MHD_Result onRequest(void* handler, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* /*uploadData*/,
                     std::size_t* uploadDataSize, void** requestState) {
    // Answering before the request has been read to its end would make the library close
    // the connection; the first call only marks the request, a body is read and dropped.
    static char seen;
    if (*requestState == nullptr) {
        *requestState = &seen;
        return MHD_YES;
    }
    if (*uploadDataSize != 0) {
        *uploadDataSize = 0;
        return MHD_YES;
    }
    return static_cast<const RequestHandler*>(handler)->answer(connection, url, method);
}

// Leaves escapes in the path for the root policy, which refuses encoded dots and NULs that
// the library's own decoding would hide.
std::size_t keepEscapes(void* /*context*/, MHD_Connection* /*connection*/, char* text) {
    return std::strlen(text);
}

// The library reports mostly clients that misbehave or go away; not worth a warning.
void onLibraryMessage(void* /*context*/, const char* format, va_list arguments) {
    if (!ServerLog::enabled(ServerLogLevel::Info)) {
        return;
    }
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    std::string_view message(text.data());
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    ServerLog::write(ServerLogLevel::Info, "{}", message);
}

// Each connection's buffer for the request's head and the answer's head. 16 KiB takes what
// browsers send (a 4 KiB cookie, some 12 KiB of headers in all); larger heads get 431. The
// library clears the whole buffer for every request, so a larger one costs time on each.
constexpr std::size_t kConnectionMemory = 16 * 1024;

constexpr int kFreePortAttempts = 8;

// Descriptors kept for the rest of the application, whatever the connections take.
constexpr rlim_t kReservedDescriptors = 256;
constexpr rlim_t kMinimumConnections = 64;

// The connections each address takes at once: as many as the process has descriptors for,
// each connection taking one for itself and one for the file it sends, the two addresses
// sharing them. The library's own default (about a thousand) would let that many clients that
// never finish their requests shut everyone else out, and may exceed what the process can open.
unsigned connectionLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return kMinimumConnections;
    }
    const rlim_t open = limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur;
    const rlim_t usable = open > kReservedDescriptors ? open - kReservedDescriptors : 0;
    return static_cast<unsigned>(std::max(kMinimumConnections, usable / 4));
}

unsigned threadCount(unsigned asked) {
    if (asked > 0) {
        return asked;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The library closes the listening socket on some failures and not on others; it is closed
// here only when the descriptor still names the same socket.
void closeIfStillOpen(int fd, const struct stat& identity) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_dev == identity.st_dev && now.st_ino == identity.st_ino) {
        ::close(fd);
    }
}

MHD_Daemon* startDaemon(int fd, bool ipv6, RequestHandler* handler,
                        const WebServerOptions& options) {
    struct stat identity {};
    ::fstat(fd, &identity);
    const unsigned threads = threadCount(options.threads);
    // One thread is the library's single internal thread: it takes no pool option.
    std::array<MHD_OptionItem, 2> pool{
        {{MHD_OPTION_END, 0, nullptr}, {MHD_OPTION_END, 0, nullptr}}};
    if (threads > 1) {
        pool[0] = {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(threads), nullptr};
    }
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG |
            (ipv6 ? MHD_USE_IPv6 : 0),
        0, nullptr, nullptr, &onRequest, handler,
        // The logger must come first to receive the library's messages about the others.
        MHD_OPTION_EXTERNAL_LOGGER, &onLibraryMessage, nullptr, MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_LIMIT,
        connectionLimit(), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(options.idleTimeout.count()), MHD_OPTION_UNESCAPE_CALLBACK,
        &keepEscapes, nullptr, MHD_OPTION_ARRAY, pool.data(), MHD_OPTION_END);
    if (daemon == nullptr) {
        closeIfStillOpen(fd, identity);
    }
    return daemon;
}

}  // namespace

void WebServer::DaemonStop::operator()(MHD_Daemon* daemon) const {
    MHD_stop_daemon(daemon);
}

WebServer::WebServer(WebServerOptions options) : options_(std::move(options)) {}

WebServer::~WebServer() {
    stop();
}

bool WebServer::start() {
    std::lock_guard lock(mutex_);
    wanted_ = true;
    if (!background_ && daemons_.empty()) {
        listen();
    }
    return !daemons_.empty();
}

void WebServer::stop() {
    std::lock_guard lock(mutex_);
    wanted_ = false;
    halt();
}

bool WebServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return !daemons_.empty();
}

std::uint16_t WebServer::port() const {
    std::lock_guard lock(mutex_);
    return boundPort_ != 0 ? boundPort_ : options_.port;
}

std::optional<std::string> WebServer::listenFailure() const {
    std::lock_guard lock(mutex_);
    return listenFailure_;
}

void WebServer::applicationDidEnterBackground() {
    std::lock_guard lock(mutex_);
    background_ = true;
    halt();
}

void WebServer::applicationWillEnterForeground() {
    std::lock_guard lock(mutex_);
    background_ = false;
    if (wanted_ && daemons_.empty()) {
        listen();
    }
}

void WebServer::listen() {
    // Back from the background, listen where the page already expects the server, or not at
    // all: another port would be another origin, with none of the page's storage.
    std::vector<std::uint16_t> ports{boundPort_};
    if (boundPort_ == 0) {
        ports = {options_.port};
        ports.insert(ports.end(), options_.fallbackPorts.begin(), options_.fallbackPorts.end());
    }
    std::vector<std::string> failures;
    for (std::uint16_t port : ports) {
        // A free port for one address may be taken on the other: ask again.
        const int attempts = port == 0 ? kFreePortAttempts : 1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (listenOn(port, failures)) {
                // Failures that a later port made good are no cause for a warning.
                for (const auto& failure : failures) {
                    ServerLog::write(ServerLogLevel::Info, "Could not listen on {}", failure);
                }
                listenFailure_.reset();
                ServerLog::write(ServerLogLevel::Info, "Listening on http://localhost:{}/",
                                 boundPort_);
                return;
            }
        }
    }
    for (const auto& failure : failures) {
        ServerLog::write(ServerLogLevel::Warning, "Could not listen on {}", failure);
    }
    listenFailure_ = failures.empty() ? std::string("no loopback address") : failures.back();
}

bool WebServer::listenOn(std::uint16_t port, std::vector<std::string>& failures) {
    std::vector<std::pair<LoopbackSocket::Family, FileDescriptor>> sockets;
    for (auto family : {LoopbackSocket::Family::IPv4, LoopbackSocket::Family::IPv6}) {
        auto opened = LoopbackSocket::open(family, port);
        if (opened.fd < 0 && opened.addressMissing) {
            continue;
        }
        if (opened.fd < 0) {
            failures.push_back(fmt::format("{} port {} ({})", LoopbackSocket::address(family), port,
                                           opened.error));
            return false;
        }
        // A free port chosen for the first address is asked for on the second as well.
        port = opened.port;
        sockets.emplace_back(family, FileDescriptor(opened.fd));
    }
    if (sockets.empty()) {
        return false;
    }
    handler_ = std::make_unique<RequestHandler>(options_.roots, port, options_.oneTimeResources);
    for (auto& [family, fd] : sockets) {
        const bool ipv6 = family == LoopbackSocket::Family::IPv6;
        MHD_Daemon* daemon = startDaemon(fd.release(), ipv6, handler_.get(), options_);
        if (daemon == nullptr) {
            failures.push_back(fmt::format("{} port {} (the server did not start)",
                                           LoopbackSocket::address(family), port));
            daemons_.clear();
            handler_.reset();
            return false;
        }
        daemons_.emplace_back(daemon);
    }
    boundPort_ = port;
    return true;
}

void WebServer::halt() {
    if (daemons_.empty()) {
        return;
    }
    daemons_.clear();
    handler_.reset();
    ServerLog::write(ServerLogLevel::Info, "Stopped listening on port {}", boundPort_);
}

}  // namespace marlet
