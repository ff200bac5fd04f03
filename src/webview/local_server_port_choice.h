#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_server_settings.h"

namespace marlet {

class UserDefaults;

// Which port the application's local server listens on. A port the person named is that port
// or none. Otherwise the application's pages keep one origin from run to run, and with it
// their local storage, databases and cookies: the port once chosen for the application when
// the default was taken, remembered in its data container, comes first; then the default
// port; then a free port. When the port is not the one the application's pages had (another
// program holds it: only one instance of the application runs with a data container), the
// new one is remembered: the origin moves for good, and its stores with it.
class LocalServerPortChoice {
  public:
    // The user-defaults key that holds the port chosen for the application.
    static constexpr const char* kRememberedPortKey = LocalServerSettings::kRememberedPortKey;

    LocalServerPortChoice(const LocalServerSettings& settings, UserDefaults& memory);

    // The port to try first, and those to try in turn when it cannot be had (0: a free one).
    std::uint16_t firstPort() const { return candidates_.front(); }
    std::vector<std::uint16_t> fallbackPorts() const;

    // The server listens on `port`: remembers it when the origin moved, and returns the line
    // that names the port and why it was chosen.
    std::string listening(std::uint16_t port);
    // The port of the origin the application's pages had, when they move from it to `port`.
    std::optional<std::uint16_t> originMovedFrom(std::uint16_t port) const;
    // The line that says why no port could be had, from the server's reason.
    std::string failed(std::string_view reason) const;

  private:
    LocalServerSettings settings_;
    UserDefaults& memory_;
    std::optional<std::uint16_t> remembered_;
    std::vector<std::uint16_t> candidates_;
};

}  // namespace marlet
