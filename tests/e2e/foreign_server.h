/*
 * Answers on a loopback port over IPv4, IPv6 or both with one fixed page. The constructor opens
 * the sockets and, if all of them opened, starts a thread that polls them, accepts connections and
 * replies. Only the atomic stop flag and request count change while that thread runs; the socket
 * list is filled before it starts and closed after it ends. Check listening() before relying on
 * the server, as a failed open only sets a flag here.
 */
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "server/loopback_socket.h"
#include "support/held_port.h"

namespace marlet::testing {

// Another program's HTTP server on a loopback port: it answers every request with a page that
// reports itself through the bridge, if it gets one, and counts the requests it is sent.
class ForeignServer {
  public:
    // The line the foreign page logs through the bridge.
    static constexpr char kReport[] = "E2E FOREIGN page ran";

    ForeignServer(HeldPort::On on, std::uint16_t port) {
        if (on != HeldPort::On::IPv6) {
            listen(LoopbackSocket::Family::IPv4, port);
        }
        if (on != HeldPort::On::IPv4) {
            listen(LoopbackSocket::Family::IPv6, port);
        }
        // With one of two sockets missing no thread starts, so a half-open server answers nobody.
        if (listening()) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    // The thread must end before the sockets close, as it still polls them. An idle thread notices
    // the flag within 100 ms.
    ~ForeignServer() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int fd : fds_) {
            ::close(fd);
        }
    }
    ForeignServer(const ForeignServer&) = delete;
    ForeignServer& operator=(const ForeignServer&) = delete;

    // False when some address asked for could not be had (another program holds it).
    bool listening() const { return !fds_.empty() && !failed_; }
    int requests() const { return requests_; }

  private:
    void listen(LoopbackSocket::Family family, std::uint16_t port) {
        auto opened = LoopbackSocket::open(family, port);
        if (opened.fd < 0) {
            failed_ = true;
            return;
        }
        fds_.push_back(opened.fd);
    }

    void serve() {
        // The bridge is looked up step by step, so a page without one runs to its end and reports
        // nothing.
        static const std::string page =
            "<!DOCTYPE html><html><head><title>Foreign</title></head><body><script>"
            "const bridge = window.webkit && window.webkit.messageHandlers &&"
            " window.webkit.messageHandlers.marlet;"
            "if (bridge) {"
            " bridge.postMessage(['Foreign1', 'Console', 'logLevel', ['LOG', '" +
            std::string(kReport) +
            "']]);"
            " bridge.postMessage(['Foreign2', 'Device', 'getDeviceInfo', []]);"
            "}</script></body></html>";
        // The max-age lets a browser reuse the page for an hour, and such a load does not raise
        // the count.
        static const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: max-age=3600\r\n"
            "Connection: close\r\nContent-Length: " +
            std::to_string(page.size()) + "\r\n\r\n" + page;
        std::vector<pollfd> polled;
        for (int fd : fds_) {
            polled.push_back({fd, POLLIN, 0});
        }
        while (!stopping_) {
            if (::poll(polled.data(), polled.size(), 100) <= 0) {
                continue;
            }
            for (const pollfd& entry : polled) {
                if ((entry.revents & POLLIN) == 0) {
                    continue;
                }
                const int client = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    continue;
                }
                // Counted per accepted connection, before anything is read from it.
                ++requests_;
                pollfd readable{client, POLLIN, 0};
                char request[4096];
                // A client that connects but sends nothing holds up the loop for at most one
                // second. The request's content is not looked at.
                if (::poll(&readable, 1, 1000) > 0 &&
                    ::recv(client, request, sizeof request, 0) > 0) {
                    ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                }
                ::close(client);
            }
        }
    }

    std::vector<int> fds_;
    bool failed_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace marlet::testing
