#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace marlet {

// A listening TCP socket on one loopback address. The server binds its sockets itself so
// that a failure can name the address, the port and the system's reason.
class LoopbackSocket {
  public:
    enum class Family { IPv4, IPv6 };

    // The TCP congestion control the sockets ask for (Linux).
    static constexpr std::string_view kCongestionControl = "reno";

    struct Opened {
        int fd = -1;  // -1 on failure
        std::uint16_t port = 0;
        std::string error;
        // The failure is that this machine has no such address (no IPv6, say): no other
        // program can hold it either.
        bool addressMissing = false;
    };

    // The socket address of a loopback address and port, for bind or connect.
    struct SocketAddress {
        sockaddr_storage storage{};
        socklen_t length = 0;
    };

    static std::string_view address(Family family);
    static SocketAddress socketAddress(Family family, std::uint16_t port);
    // Port 0 asks the system for a free port; the chosen one is in the result.
    static Opened open(Family family, std::uint16_t port);
};

}  // namespace marlet
