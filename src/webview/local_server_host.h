#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace marlet {

// An engine that hands the application's files to its page from a loopback server of its own
// offers this. The navigation filter reads the page's own origin from it; the host learns from
// it why nothing could be loaded.
class LocalServerHost {
  public:
    virtual ~LocalServerHost() = default;

    // The port the server listens on; none while it does not listen.
    virtual std::optional<std::uint16_t> listeningPort() const = 0;
    // Why the server does not listen, when an attempt failed ("could not listen on 127.0.0.1
    // port 8080 (bind: Address already in use)").
    virtual std::optional<std::string> localServerFailure() const = 0;
    // The port of the origin the application's pages had before, when the server had to take
    // another (another program holds it): their stores are to follow them.
    virtual std::optional<std::uint16_t> originMovedFrom() const = 0;
};

}  // namespace marlet
