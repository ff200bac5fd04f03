#pragma once

#include <cstdint>

namespace marlet {

// What the host asks of the loopback server that hands the application's files to its web
// view.
struct LocalServerSettings {
    // The port of the local origin the application's configuration names,
    // "http://localhost:8080".
    static constexpr std::uint16_t kDefaultPort = 8080;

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

}  // namespace marlet
