#pragma once

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "server/loopback_socket.h"

namespace marlet::testing {

// A loopback port that another program listens on, on the addresses asked for, while the
// object lives. Port 0 takes a free one.
class HeldPort {
  public:
    enum class On { IPv4, IPv6, Both };

    explicit HeldPort(On on = On::Both, std::uint16_t port = 0) {
        // A free port of one family may be taken in the other: ask again.
        for (int attempt = 0; attempt < 8 && fds_.empty(); ++attempt) {
            hold(on, port);
        }
    }
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    // False when the port could not be had on every address asked for.
    bool held() const { return !fds_.empty(); }
    std::uint16_t port() const { return port_; }

    void release() {
        for (int fd : fds_) {
            ::close(fd);
        }
        fds_.clear();
    }

  private:
    void hold(On on, std::uint16_t port) {
        std::vector<LoopbackSocket::Family> families;
        if (on != On::IPv6) {
            families.push_back(LoopbackSocket::Family::IPv4);
        }
        if (on != On::IPv4) {
            families.push_back(LoopbackSocket::Family::IPv6);
        }
        for (auto family : families) {
            auto opened = LoopbackSocket::open(family, port);
            if (opened.fd < 0) {
                release();
                return;
            }
            port = opened.port;
            fds_.push_back(opened.fd);
        }
        port_ = port;
    }

    std::vector<int> fds_;
    std::uint16_t port_ = 0;
};

}  // namespace marlet::testing
