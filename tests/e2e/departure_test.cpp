// Every way a run ends is a departure: the page hears "pause" and saves, the web storage backup
// is made from what it saved, and a run that finds the web view's own stores gone (a cache
// emptied) gets it all back from that backup. On either engine.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "marlet_run_fixture.h"
#include "support/held_port.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// How the first run ends, once its page has saved.
enum class Ending { WindowClosed, Until, Timeout, Terminated, Interrupted, HungUp, DisplayGone };

struct Departure {
    const char* name;
    Ending ending;
};

void PrintTo(const Departure& departure, std::ostream* out) {
    *out << departure.name;
}

std::string freePort() {
    HeldPort held;
    if (!held.held()) {
        throw std::runtime_error("no free port");
    }
    return std::to_string(held.port());
}

class DepartureTest : public MarletRunTest,
                      public ::testing::WithParamInterface<std::tuple<Departure, Engine>> {
  protected:
    Ending ending() const { return std::get<0>(GetParam()).ending; }
    const Engine& engine() const { return std::get<1>(GetParam()); }

    // The first run of the counting page, ended the way the case says.
    ProcessResult firstRun(const fs::path& appDir) {
        const Ending ending = this->ending();
        const std::vector<std::string> port{"--port", port_};
        switch (ending) {
            case Ending::WindowClosed: {
                const auto xvfb = XvfbServer::start(800, 1400);
                XDisplay display(xvfb->display());
                return run(appDir, port, xvfb->display(), [&](std::string_view line) {
                    if (line.starts_with("E2E saved")) {
                        auto window = display.findWindow("Marlet E2E");
                        ASSERT_TRUE(window.has_value());
                        display.close(*window);
                    }
                });
            }
            case Ending::DisplayGone: {
                // The display's server ends first, as at a logout, before any signal.
                auto xvfb = XvfbServer::start(800, 1400);
                const std::string display = xvfb->display();
                return run(appDir, port, display, [&](std::string_view line) {
                    if (line.starts_with("E2E saved")) {
                        xvfb.reset();
                    }
                });
            }
            case Ending::Until:
                return run(appDir, {"--port", port_, "--until", "^E2E saved"});
            case Ending::Timeout:
                return run(appDir, {"--port", port_, "--timeout", "10"});
            case Ending::Terminated:
            case Ending::Interrupted:
            case Ending::HungUp: {
                // SIGTERM to the program alone (as a session's end sends it); the terminal's
                // interrupt and hang-up to its whole process group, WebKit's processes too.
                const int signal = ending == Ending::Terminated    ? SIGTERM
                                   : ending == Ending::Interrupted ? SIGINT
                                                                   : SIGHUP;
                const bool group = ending != Ending::Terminated;
                pid_t pid = 0;
                SpawnOptions spawn{.ownProcessGroup = true,
                                   .started = [&pid](pid_t p) { pid = p; }};
                return run(
                    appDir, port, "",
                    [&](std::string_view line) {
                        if (line.starts_with("E2E saved")) {
                            kill(group ? -pid : pid, signal);
                        }
                    },
                    spawn);
            }
        }
        return {};
    }

    const std::string port_ = freePort();
};

TEST_P(DepartureTest, BacksUpWhatThePageSavedAndOnLeaving) {
    fs::path appDir = onEngine(app("progress"), engine());
    replaceIn(appDir / "config.xml", "CHOICE", "local");
    const ProcessResult first = firstRun(appDir);
    // Without a display the process ends as GDK ends it, once the backup is made; and the page
    // cannot hear "pause" then, so what it saves on leaving ("left") is not expected of that run.
    const bool displayGone = ending() == Ending::DisplayGone;
    EXPECT_EQ(first.exitCode, displayGone ? 1 : 0);
    EXPECT_TRUE(first.printed("E2E found 0 0 left none"));
    ASSERT_TRUE(first.printed("E2E saved 1 1"));

    // The system empties the web view's caches, where it keeps the stores with "local".
    const fs::path caches = dataDir() / "Library/Caches";
    ASSERT_TRUE(fs::exists(caches / "localstorage"));
    fs::remove_all(caches / "localstorage");
    fs::remove_all(caches / "databases");

    const ProcessResult second = run(appDir, {"--port", port_, "--until", "^E2E saved"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(displayGone ? second.out.find("E2E found 1 1 left ") != std::string::npos
                            : second.printed("E2E found 1 1 left 1"));
    EXPECT_TRUE(second.printed("E2E saved 2 2"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DepartureTest,
    ::testing::Combine(::testing::Values(Departure{"WindowClosed", Ending::WindowClosed},
                                         Departure{"Until", Ending::Until},
                                         Departure{"Timeout", Ending::Timeout},
                                         Departure{"Terminated", Ending::Terminated},
                                         Departure{"Interrupted", Ending::Interrupted},
                                         Departure{"HungUp", Ending::HungUp},
                                         Departure{"DisplayGone", Ending::DisplayGone}),
                       ::testing::Values(kModern, kFallback)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

// On either engine (the fallback one keeps the stores of the file origin), and on a port of
// its own at each run: the copies do not depend on the origin.
class BackupOnEachEngineTest : public EngineRunTest {};

TEST_P(BackupOnEachEngineTest, EverySaveComesBackWhenTheWebViewsStoresAreGone) {
    fs::path appDir = app("progress");
    replaceIn(appDir / "config.xml", "CHOICE", "local");
    const ProcessResult first = run(appDir, {"--until", "^E2E saved"});
    EXPECT_EQ(first.exitCode, 0);
    ASSERT_TRUE(first.printed("E2E saved 1 1"));
    const fs::path caches = dataDir() / "Library/Caches";
    const std::string origin = engine().fallback ? "file__0" : "http_localhost_";
    bool found = false;
    for (const auto& entry : fs::directory_iterator(caches / "localstorage")) {
        found = found || entry.path().filename().string().starts_with(origin);
    }
    EXPECT_TRUE(found) << "no local storage of the origin " << origin;
    fs::remove_all(caches / "localstorage");
    fs::remove_all(caches / "databases");

    const ProcessResult second = run(appDir, {"--until", "^E2E saved"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.printed("E2E found 1 1 left 1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupOnEachEngineTest, ::testing::Values(kModern, kFallback),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace marlet::testing
