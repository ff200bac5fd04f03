#include "server/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marlet {
namespace {

LoopbackSocket::Opened failure(int fd, const char* step) {
    const int error = errno;
    LoopbackSocket::Opened opened;
    opened.error = std::string(step) + ": " + std::strerror(error);
    opened.addressMissing = error == EADDRNOTAVAIL || error == EAFNOSUPPORT;
    if (fd >= 0) {
        ::close(fd);
    }
    return opened;
}

}  // namespace

std::string_view LoopbackSocket::address(Family family) {
    return family == Family::IPv4 ? "127.0.0.1" : "::1";
}

LoopbackSocket::SocketAddress LoopbackSocket::socketAddress(Family family, std::uint16_t port) {
    SocketAddress socket;
    if (family == Family::IPv6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&socket.storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        address->sin6_addr = in6addr_loopback;
        socket.length = sizeof(sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&socket.storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(port);
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socket.length = sizeof(sockaddr_in);
    }
    return socket;
}

LoopbackSocket::Opened LoopbackSocket::open(Family family, std::uint16_t port) {
    const bool v6 = family == Family::IPv6;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return failure(fd, "socket");
    }
    const int on = 1;
    // Lets the server listen again at once when it returns from the background.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#ifdef TCP_CONGESTION
    // Loopback has no congestion to probe for. Where the system's default algorithm paces its
    // sending (bbr), large answers crawl at a fraction of what the machine can copy; reno is
    // always permitted and does not pace. Accepted connections inherit it; if it cannot be set
    // the system's default stays.
    ::setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, kCongestionControl.data(),
                 static_cast<socklen_t>(kCongestionControl.size()));
#endif

    if (v6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    auto [storage, length] = socketAddress(family, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        return failure(fd, "bind");
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        return failure(fd, "listen");
    }
    length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return failure(fd, "getsockname");
    }
    Opened opened;
    opened.fd = fd;
    opened.port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return opened;
}

}  // namespace marlet
