#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

struct MHD_Daemon;

namespace marlet {

class RequestHandler;

struct WebServerOptions {
    // The only folders served: the application bundle and its data container.
    std::vector<std::filesystem::path> roots;
    std::uint16_t port = 8080;  // 0 picks a free port
    unsigned threads = 0;       // per address; 0 means one per core
    std::chrono::seconds idleTimeout{30};
};

// The loopback HTTP server that hands the application's files to its web view, on
// 127.0.0.1 and ::1. It follows the application's state: it stops in the background and
// listens again on return to the foreground, and a start asked for in the background waits
// for the foreground. Failures to listen are logged, never thrown.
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

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

  private:
    struct DaemonStop {
        void operator()(MHD_Daemon* daemon) const;
    };
    using Daemon = std::unique_ptr<MHD_Daemon, DaemonStop>;

    void listen();
    void halt();

    const WebServerOptions options_;
    mutable std::mutex mutex_;
    bool wanted_ = false;
    bool background_ = false;
    std::uint16_t boundPort_ = 0;
    std::unique_ptr<RequestHandler> handler_;
    std::vector<Daemon> daemons_;
};

}  // namespace marlet
