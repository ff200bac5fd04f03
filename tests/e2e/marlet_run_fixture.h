#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "marlet_process.h"
#include "support/file_edits.h"
#include "support/held_port.h"
#include "support/temp_dir.h"

namespace marlet::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port free on both loopback addresses, for runs that must share it: the page's origin, and
// with it the names of its stores, is http://localhost:PORT.
inline std::string freePort() {
    HeldPort held;
    if (!held.held()) {
        throw std::runtime_error("no free port");
    }
    return std::to_string(held.port());
}

// Runs `marlet run` on copies of the fixture applications (apps/) and on the example game,
// each with a data container of its own in a temporary folder.
class MarletRunTest : public ::testing::Test {
  protected:
    // A copy of the fixture application with the shared Info.plist and the page bridge script.
    std::filesystem::path app(const std::string& name, const std::string& copyName = "app") {
        const std::filesystem::path copy = temp_ / copyName;
        std::filesystem::copy(std::filesystem::path(E2E_APPS) / name, copy,
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(E2E_APPS) / "Info.plist",
                                   copy / "Info.plist");
        std::filesystem::copy_file(MARLET_JS, copy / "www" / "marlet.js");
        return copy;
    }

    // The arguments of a headless run of program_ with the data container given and, unless
    // the options name one or `freePort` is false, a free port. Verbose: the tests read the
    // framework's lines as well.
    std::vector<std::string> command(const std::filesystem::path& appDir,
                                     std::vector<std::string> options,
                                     const std::filesystem::path& dataDir, bool freePort = true) {
        std::vector<std::string> args{program_,     "run",        appDir.string(),
                                      "--headless", "--data-dir", dataDir.string(),
                                      "--timeout",  "30",         "--verbose"};
        if (freePort && std::find(options.begin(), options.end(), "--port") == options.end()) {
            options.insert(options.end(), {"--port", "0"});
        }
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }

    // Headless, or on the X display given; with a data container of its own and, unless given,
    // a free port.
    ProcessResult run(const std::filesystem::path& appDir, std::vector<std::string> options,
                      const std::string& display = "", const LineHandler& onLine = {},
                      const SpawnOptions& spawn = {}) {
        std::vector<std::string> args = command(appDir, std::move(options), dataDir());
        std::vector<std::string> environment;
        if (!display.empty()) {
            args.erase(std::find(args.begin(), args.end(), "--headless"));
            environment = {"DISPLAY=" + display, "GDK_BACKEND=x11", "WAYLAND_DISPLAY="};
        }
        return runCommand(args, onLine, environment, spawn);
    }

    // Runs the program; what it printed is shown with any failure.
    ProcessResult runCommand(const std::vector<std::string>& args, const LineHandler& onLine = {},
                             const std::vector<std::string>& environment = {},
                             const SpawnOptions& spawn = {}) {
        ProcessResult result =
            runProcess(args, std::chrono::seconds(90), onLine, environment, spawn);
        RecordProperty("output", result.out + result.err);
        std::cout << result.out << result.err;
        return result;
    }

    std::filesystem::path dataDir() const { return temp_ / "data"; }

    // The marlet program, or the probe host: the same program with the E2EProbe plugin
    // (probe/), for pages that need a plugin to answer with what arrived, to throw, or to fetch
    // queued commands.
    const char* program_ = MARLET_PROGRAM;
    TempDir temp_;
};

// The engine a test runs on: the modern one with its local server, or the fallback one on the
// legacy web view, which loads the application's files directly. The same pages run on both.
struct Engine {
    const char* name;
    bool fallback;
    // How the page sees its own location: protocol and host.
    const char* origin;
    // The title of the page's dialogs.
    const char* dialogTitle;
};

inline const Engine kModern{"modern", false, "http://localhost", "Marlet E2E"};
inline const Engine kFallback{"fallback", true, "file://", "index.html"};

inline void PrintTo(const Engine& engine, std::ostream* out) {
    *out << engine.name;
}

// The fixture applications name the modern engine; on the fallback one the copy names it
// instead.
inline std::filesystem::path onEngine(const std::filesystem::path& appDir, const Engine& engine) {
    if (engine.fallback) {
        replaceIn(appDir / "config.xml", "\"MLTWKWebViewEngine\"", "\"MLTUIWebViewEngine\"");
    }
    return appDir;
}

// Tests run on each engine.
class EngineRunTest : public MarletRunTest, public ::testing::WithParamInterface<Engine> {
  protected:
    std::filesystem::path app(const std::string& name) {
        return onEngine(MarletRunTest::app(name), engine());
    }
    const Engine& engine() const { return GetParam(); }
};

}  // namespace marlet::testing
