#include "serve_command.h"

#include <fmt/core.h>
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "port_argument.h"
#include "server/server_log.h"
#include "server/web_server.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet serve --root DIR [--root DIR ...] [--port N] [--verbose]\n"
    "\n"
    "Serves the files below each DIR over HTTP on 127.0.0.1 and ::1 until interrupted, as\n"
    "the application's web view sees them: a file's URL is http://localhost:PORT followed by\n"
    "its absolute path. The port is 8080 unless given; 0 picks a free one. --verbose logs\n"
    "every request.\n";

// A browser or a web view keeps a handful of connections busy at once. A thread per core only
// adds wake-ups: with 32 connections under wrk a 4 KiB request costs about 22 µs of CPU on 4
// threads against 26-28 µs on 15.
constexpr unsigned kServerThreadsPerAddress = 4;

struct ServeOptions {
    WebServerOptions server;
    bool verbose = false;
};

// Fills `options` from the arguments; returns an error message when they are not usable.
std::optional<std::string> parse(std::span<const std::string_view> args, ServeOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Checked before the value is taken, so the branches that advance `i` cannot run past the
        // end.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--root" && hasValue) {
            std::error_code error;
            auto root = std::filesystem::absolute(std::filesystem::path(args[++i]), error);
            if (error || !std::filesystem::is_directory(root, error)) {
                return fmt::format("'{}' is not a folder", args[i]);
            }
            // Normalised so that "." and ".." segments do not end up in the URLs printed for the
            // root.
            options.server.roots.push_back(root.lexically_normal());
        } else if (arg == "--port" && hasValue) {
            auto port = portArgument(args[++i]);
            if (!port) {
                return fmt::format("'{}' is not a port number (0 to 65535)", args[i]);
            }
            options.server.port = *port;
        } else if (arg == "--root" || arg == "--port") {
            // Reached only when the option is the last argument; otherwise a branch above has
            // taken it.
            return fmt::format("{} needs a value", arg);
        } else {
            return fmt::format("unknown argument '{}'", arg);
        }
    }
    if (options.server.roots.empty()) {
        return std::string("at least one --root is needed");
    }
    return std::nullopt;
}

}  // namespace

int runServeCommand(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", kUsage);
        return 0;
    }
    ServeOptions options;
    if (auto problem = parse(args, options)) {
        return reportUsageError("marlet serve", *problem);
    }

    // Blocked before the server's threads exist, so they inherit the mask and the signals
    // wait for sigwait below.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);

    // As many clients as the system lets this process hold.
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0) {
        descriptors.rlim_cur = descriptors.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    ServerLog::setLevel(options.verbose ? ServerLogLevel::Debug : ServerLogLevel::Warning);
    options.server.threads = kServerThreadsPerAddress;
    WebServer server(options.server);
    if (!server.start()) {
        fmt::print(stderr, "marlet serve: could not listen on port {}\n", server.port());
        return 1;
    }
    for (const auto& root : options.server.roots) {
        const std::string path = root.path.string();
        fmt::print("Serving {} at http://localhost:{}{}/\n", path, server.port(),
                   path == "/" ? "" : path);
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&interrupts, &signal);
    server.stop();
    return 0;
}

}  // namespace marlet
