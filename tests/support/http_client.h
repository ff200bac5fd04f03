/*
 * Sends raw bytes to a loopback port and parses the reply into a status, headers and a body.
 * Received bytes gather in one buffer per connection: fill() appends to it, and read() cuts one
 * answer off its front, so bytes of a following answer stay for the next read(). exchange() joins
 * connecting, sending and reading for a single request, and getRequest() builds the text to send.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/loopback_socket.h"

namespace marlet::testing {

struct HttpResponse {
    int status = 0;  // 0 when no complete answer came
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Names match without regard to case, as HTTP asks. When a header is repeated, the first one
    // received wins.
    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() == name.size() &&
                std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                    // The casts matter: tolower is undefined for a negative char, which a byte
                    // above 127 may be.
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return value;
            }
        }
        return std::nullopt;
    }
};

// A blocking client on a raw socket: it sends exactly the bytes it is given, so tests can
// send what no well-behaved client would.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port, bool ipv6 = false) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto [storage, length] = LoopbackSocket::socketAddress(
            ipv6 ? LoopbackSocket::Family::IPv6 : LoopbackSocket::Family::IPv4, port);
        // A failed connect leaves fd_ at -1, the one sign of failure that connected() and the
        // destructor look at.
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    // The source is left with -1, so its destructor does not close the descriptor now owned here.
    RawConnection(RawConnection&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

    bool connected() const { return fd_ >= 0; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the whole test process. A send may take part of the bytes, hence
            // the loop.
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Reads one answer. Without a Content-Length the body runs to the end of the stream.
    HttpResponse read(bool head = false,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        HttpResponse response;
        std::size_t end;
        // The headers may arrive in several pieces. The timeout applies to each wait for more
        // bytes, not to the answer as a whole.
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(timeout)) {
                return response;
            }
        }
        std::string_view head_text(buffer_.data(), end);
        std::size_t lineEnd = head_text.find("\r\n");
        std::string_view statusLine = head_text.substr(0, lineEnd);
        // Twelve characters reach just past the code: in "HTTP/1.1 200" it sits at offset 9, three
        // digits long.
        if (statusLine.size() < 12 || !statusLine.starts_with("HTTP/1.")) {
            return response;
        }
        const int status = std::stoi(std::string(statusLine.substr(9, 3)));
        while (lineEnd != std::string_view::npos) {
            std::size_t start = lineEnd + 2;
            lineEnd = head_text.find("\r\n", start);
            // On the last header lineEnd is npos; the huge length that results is cut by substr to
            // the rest of the text.
            std::string_view line = head_text.substr(start, lineEnd - start);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                continue;
            }
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        // The views above point into buffer_, so this must come after the status and headers are
        // copied out. The 4 is the blank line's "\r\n\r\n".
        buffer_.erase(0, end + 4);
        if (!head) {
            if (auto length = response.header("Content-Length")) {
                const auto wanted = std::stoull(*length);
                while (buffer_.size() < wanted) {
                    if (!fill(timeout)) {
                        return response;
                    }
                }
                response.body = buffer_.substr(0, wanted);
                buffer_.erase(0, wanted);
            } else {
                // A wait that times out ends the body just as the end of the stream does.
                while (fill(timeout)) {
                }
                response.body = std::exchange(buffer_, {});
            }
        }
        // Set last, so an answer cut off before its Content-Length is reached keeps status 0,
        // though its headers are filled in.
        response.status = status;
        return response;
    }

    // True when bytes (or the end of the stream) arrive within the time given.
    bool readable(std::chrono::milliseconds timeout) {
        // Looks at the socket alone: bytes already in buffer_ do not count.
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
    }

    // True when the server closes the connection within the time given.
    bool closedByPeer(std::chrono::milliseconds timeout) {
        pollfd entry{fd_, POLLIN, 0};
        // Data that arrives before the close is thrown away and restarts the wait. A receive
        // error, such as a reset, counts as closed too.
        while (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0) {
            char byte[4096];
            ssize_t got = ::recv(fd_, byte, sizeof byte, 0);
            if (got <= 0) {
                return true;
            }
        }
        return false;
    }

  private:
    bool fill(std::chrono::milliseconds timeout) {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) {
            return false;
        }
        char chunk[65536];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

// One request on a fresh connection.
inline HttpResponse exchange(std::uint16_t port, std::string_view raw, bool head = false,
                             bool ipv6 = false) {
    RawConnection connection(port, ipv6);
    if (!connection.connected() || !connection.send(raw)) {
        return {};
    }
    return connection.read(head);
}

// Extra headers must each end with "\r\n", since the last "\r\n" added here is the blank line that
// ends the request.
inline std::string getRequest(std::string_view target, std::string_view host,
                              std::string_view extraHeaders = {}, std::string_view method = "GET") {
    std::string request;
    request.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: ");
    request.append(host).append("\r\n").append(extraHeaders).append("\r\n");
    return request;
}

}  // namespace marlet::testing
