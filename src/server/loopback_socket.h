#pragma once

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
    };

    static std::string_view address(Family family);
    // Port 0 asks the system for a free port; the chosen one is in the result.
    static Opened open(Family family, std::uint16_t port);
};

}  // namespace marlet
