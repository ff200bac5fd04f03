/*
 * Opens real listening sockets through LoopbackSocket and asks the kernel what they are bound to
 * and how they are set up. The port chosen for IPv4 is reused for IPv6 and then for a second IPv4
 * attempt that must fail.
 */
#include "server/loopback_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace marlet {
namespace {

using Family = LoopbackSocket::Family;

std::string boundAddress(int fd) {
    // This type has room for an address of either family; ss_family then says which one to read.
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr, text,
                    sizeof text);
    } else {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr, text,
                    sizeof text);
    }
    return text;
}

TEST(LoopbackSocket, ListensOnlyOnTheLoopbackAddressOfEachFamily) {
    // Port 0 lets the kernel pick a free port, and the result must report the one picked.
    auto v4 = LoopbackSocket::open(Family::IPv4, 0);
    ASSERT_GE(v4.fd, 0) << v4.error;
    EXPECT_NE(v4.port, 0);
    EXPECT_EQ(boundAddress(v4.fd), "127.0.0.1");

    auto v6 = LoopbackSocket::open(Family::IPv6, v4.port);
    ASSERT_GE(v6.fd, 0) << v6.error;
    EXPECT_EQ(v6.port, v4.port);
    EXPECT_EQ(boundAddress(v6.fd), "::1");
    int v6only = 0;
    socklen_t length = sizeof v6only;
    ::getsockopt(v6.fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &length);
    EXPECT_EQ(v6only, 1);

    // Large answers are not paced: loopback has no congestion to probe.
    char congestion[16] = {};
    // The call above used length for a four-byte int, so it must be set again or the name could be
    // cut to four bytes.
    length = sizeof congestion;
    ASSERT_EQ(::getsockopt(v4.fd, IPPROTO_TCP, TCP_CONGESTION, congestion, &length), 0);
    EXPECT_EQ(std::string(congestion), LoopbackSocket::kCongestionControl);

    // The first socket is still open, so its port is taken and the error names the call that
    // failed.
    auto busy = LoopbackSocket::open(Family::IPv4, v4.port);
    EXPECT_LT(busy.fd, 0);
    EXPECT_EQ(busy.error, "bind: Address already in use");
    ::close(v4.fd);
    ::close(v6.fd);
}

}  // namespace
}  // namespace marlet
