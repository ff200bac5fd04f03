#pragma once

#include <cstdint>
#include <optional>

namespace marlet {

class UserDefaults;

// What the host asks of the loopback server that hands the application's files to its web
// view.
struct LocalServerSettings {
    // The port of the local origin the application's configuration names,
    // "http://localhost:8080".
    static constexpr std::uint16_t kDefaultPort = 8080;
    // The user-defaults key that holds the port chosen for the application when the default
    // was taken.
    static constexpr char kRememberedPortKey[] = "MarletLocalServerPort";

    // The port asked for; 0 lets the system choose a free one.
    std::uint16_t port = kDefaultPort;
    // Named by the person running the application: that port or none. Otherwise, when
    // another program holds it, a port of the application's own, remembered in its data
    // container.
    bool portIsExplicit = false;
    // The bundle is being worked on: its files may change, so the web view revalidates them
    // at each use, as it does the data container's.
    bool bundleChanges = false;
};

// The port remembered for the application; none when there is none, or when the value (edited
// by hand) is not a port that can be listened on.
std::optional<std::uint16_t> rememberedLocalServerPort(const UserDefaults& defaults);

// The port the application's pages will have, and with it their origin (which names their
// stores): the one asked for when the person named it, else the remembered one, else the one
// asked for. Only when that port is taken at start does the server use another.
std::uint16_t expectedLocalServerPort(const LocalServerSettings& settings,
                                      const UserDefaults& defaults);

}  // namespace marlet
