/*
 * Turns the settings and the remembered port into an ordered candidate list once, at construction;
 * the caller tries these and reports the outcome through listening() or failed(). The remembered
 * port is read only then, so later answers compare against what the pages had before this run.
 */
#include "webview/local_server_port_choice.h"

#include <fmt/format.h>

#include "foundation/user_defaults.h"

namespace marlet {

LocalServerPortChoice::LocalServerPortChoice(const LocalServerSettings& settings,
                                             UserDefaults& memory)
    : settings_(settings), memory_(memory) {
    if (settings_.portIsExplicit) {
        candidates_ = {settings_.port};
        return;
    }
    remembered_ = rememberedLocalServerPort(memory_);
    // A remembered port equal to the default is not listed twice. With 8123 remembered and 8080 as
    // default, the list becomes 8123, 8080, 0.
    if (remembered_ && *remembered_ != settings_.port) {
        candidates_.push_back(*remembered_);
    }
    candidates_.push_back(settings_.port);
    if (settings_.port != 0) {
        candidates_.push_back(0);
    }
}

std::vector<std::uint16_t> LocalServerPortChoice::fallbackPorts() const {
    // Every constructor path leaves at least one candidate, so begin() + 1 is valid; an explicit
    // port yields an empty list.
    return {candidates_.begin() + 1, candidates_.end()};
}

std::string LocalServerPortChoice::listening(std::uint16_t port) {
    if (settings_.portIsExplicit) {
        return settings_.port == 0
                   ? fmt::format("Local server on port {}: a free port, as asked", port)
                   : fmt::format("Local server on port {}: the port asked for", port);
    }
    if (remembered_ && port == *remembered_) {
        return fmt::format(
            "Local server on port {}: the application's own port, remembered in its data "
            "container",
            port);
    }
    const std::string ownTaken =
        remembered_ ? fmt::format("the application's own port {} is taken", *remembered_) : "";
    if (port == settings_.port && ownTaken.empty()) {
        return fmt::format("Local server on port {}: the default port", port);
    }
    // Reached only when the port differs from the one the pages had. remembered_ keeps the old
    // value, so originMovedFrom() gives the same answer before and after this call.
    memory_.setObject(Value(port), kRememberedPortKey);
    memory_.synchronize();
    if (port == settings_.port) {
        return fmt::format(
            "Local server on port {}: the default port ({}); it is the application's port from "
            "now on, remembered in its data container",
            port, ownTaken);
    }
    return fmt::format(
        "Local server on port {}: port {} is taken{}; this port was chosen for the application "
        "and is remembered in its data container",
        port, settings_.port, ownTaken.empty() ? "" : ", and " + ownTaken);
}

std::optional<std::uint16_t> LocalServerPortChoice::originMovedFrom(std::uint16_t port) const {
    if (settings_.portIsExplicit) {
        return std::nullopt;
    }
    // With nothing remembered, the pages had the default: 8080 configured and 40123 obtained gives
    // 8080.
    const std::uint16_t had = remembered_.value_or(settings_.port);
    return port != had ? std::optional(had) : std::nullopt;
}

std::string LocalServerPortChoice::failed(std::string_view reason) const {
    return fmt::format("Local server: could not listen on {}; nothing is loaded from it", reason);
}

}  // namespace marlet
