#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace marlet {

class OneTimeResources;
class RequestHandler;

// How long the web view may use a file of a served folder without asking the server again.
enum class Freshness {
    // An hour ("max-age=3600, public"): the files do not change while the application runs.
    Shipped,
    // Not without asking ("no-cache"): the answer is a cheap 304 while the file is unchanged.
    Changing,
};

struct ServedRoot {
    ServedRoot(std::filesystem::path folder, Freshness rule = Freshness::Shipped)
        : path(std::move(folder)), freshness(rule) {}

    std::filesystem::path path;
    Freshness freshness;
};

struct WebServerOptions {
    // The only folders served: the application bundle and its data container.
    std::vector<ServedRoot> roots;
    std::uint16_t port = 8080;  // 0 picks a free port
    // Tried in turn when `port` cannot be had, on the first start only (0: a free port).
    std::vector<std::uint16_t> fallbackPorts{};
    unsigned threads = 0;  // per address; 0 means one per core
    std::chrono::seconds idleTimeout{30};
    // Served beneath OneTimeResources::kPathPrefix when given.
    std::shared_ptr<OneTimeResources> oneTimeResources{};
};

// The loopback HTTP server that hands the application's files to its web view, on
// 127.0.0.1 and ::1. It listens on a port only when it can have both addresses (or the one
// this machine has): a page on http://localhost:PORT may reach either, so another program
// holding one of them would answer it. It follows the application's state: it stops in the
// background and listens again on return to the foreground, on the same port and no other,
// and a start asked for in the background waits for the foreground. Failures to listen are
// logged, never thrown.
class WebServer {
  public:
    explicit WebServer(WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // True when the server listens after the call: false in the background (it will listen
    // on return to the foreground) or when no loopback address could be bound.
    bool start();
    void stop();
    bool isRunning() const;
    // The port asked for or, once a free port has been chosen, that one: it is kept for
    // every later start so that pages keep their origin.
    std::uint16_t port() const;
    // Why the last attempt to listen failed ("127.0.0.1 port 8080 (bind: Address already in
    // use)"); none once it listens.
    std::optional<std::string> listenFailure() const;

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

  private:
    struct DaemonStop {
        void operator()(MHD_Daemon* daemon) const;
    };
    using Daemon = std::unique_ptr<MHD_Daemon, DaemonStop>;

    void listen();
    bool listenOn(std::uint16_t port, std::vector<std::string>& failures);
    void halt();

    const WebServerOptions options_;
    mutable std::mutex mutex_;
    bool wanted_ = false;
    bool background_ = false;
    std::uint16_t boundPort_ = 0;
    std::optional<std::string> listenFailure_;
    std::unique_ptr<RequestHandler> handler_;
    std::vector<Daemon> daemons_;
};

}  // namespace marlet
