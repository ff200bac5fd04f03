#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// Accepts only requests addressed to this server by a loopback name and its port, so that a
// site whose DNS name is rebound to 127.0.0.1 cannot read through the browser.
class HostCheck {
  public:
    explicit HostCheck(std::uint16_t port);

    bool allows(std::optional<std::string_view> host) const;

  private:
    std::uint16_t port_;
    std::array<std::string, 3> accepted_;
};

}  // namespace marlet
