#include "server/web_server.h"

#include <microhttpd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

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
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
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
    // Back from the background, listen where the page already expects the server.
    std::uint16_t port = boundPort_ != 0 ? boundPort_ : options_.port;
    std::vector<std::pair<LoopbackSocket::Family, int>> sockets;
    for (auto family : {LoopbackSocket::Family::IPv4, LoopbackSocket::Family::IPv6}) {
        auto opened = LoopbackSocket::open(family, port);
        if (opened.fd < 0) {
            ServerLog::write(ServerLogLevel::Warning, "Could not listen on {} port {} ({})",
                             LoopbackSocket::address(family), port, opened.error);
            continue;
        }
        // A free port chosen for the first address is asked for on the second as well.
        port = opened.port;
        sockets.emplace_back(family, opened.fd);
    }
    if (sockets.empty()) {
        return;
    }
    handler_ = std::make_unique<RequestHandler>(RootPolicy(options_.roots), port);
    for (auto [family, fd] : sockets) {
        if (MHD_Daemon* daemon =
                startDaemon(fd, family == LoopbackSocket::Family::IPv6, handler_.get(), options_)) {
            daemons_.emplace_back(daemon);
        } else {
            ServerLog::write(ServerLogLevel::Warning, "Could not start the server on {} port {}",
                             LoopbackSocket::address(family), port);
        }
    }
    if (daemons_.empty()) {
        handler_.reset();
        return;
    }
    boundPort_ = port;
    ServerLog::write(ServerLogLevel::Info, "Listening on http://localhost:{}/", port);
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
