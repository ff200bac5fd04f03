/*
 * Compares a request's Host value with a fixed set of loopback names. The constructor joins each
 * name with the port once, so a check only compares strings. Both arrays are walked with one index
 * and must keep the same length.
 */
#include "server/host_check.h"

#include <fmt/format.h>

namespace marlet {
namespace {

constexpr std::array<std::string_view, 3> kLoopbackNames{"localhost", "127.0.0.1", "[::1]"};
constexpr std::uint16_t kDefaultHttpPort = 80;

// Only the first argument is folded, so the second must already be lower case.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

HostCheck::HostCheck(std::uint16_t port) : port_(port) {
    for (std::size_t i = 0; i < kLoopbackNames.size(); ++i) {
        accepted_[i] = fmt::format("{}:{}", kLoopbackNames[i], port);
    }
}

bool HostCheck::allows(std::optional<std::string_view> host) const {
    if (!host) {
        return false;
    }
    // On port 8080 "LOCALHOST:8080" passes and "localhost" does not; on port 80 both "localhost"
    // and "localhost:80" pass.
    for (std::size_t i = 0; i < accepted_.size(); ++i) {
        // Without a port the client means the default one.
        if (equalsNoCase(*host, accepted_[i]) ||
            (port_ == kDefaultHttpPort && equalsNoCase(*host, kLoopbackNames[i]))) {
            return true;
        }
    }
    return false;
}

}  // namespace marlet
