// One running application per data folder, on either engine: a second start brings the first
// one's window to the front, or headless ends naming it; a crashed instance leaves nothing that
// stops the next.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "marlet_run_fixture.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// Starts one app twice on the same data folder and checks what the later start does while the
// first runs, after it has ended, and after it was killed. startFirst runs the first instance on a
// background thread and blocks until its output reports a save. The tests make later starts in the
// foreground and read their exit codes and output. endFirst signals the first instance and
// collects its result, so it must follow startFirst and be called once at most, as the future
// gives its result only once.
class SingleInstanceTest : public EngineRunTest {
  protected:
    SingleInstanceTest() {
        appDir_ = app("progress");
        replaceIn(appDir_ / "config.xml", "CHOICE", "cloud");
    }

    // Starts the first instance, which runs until the test ends it; returns once its page has
    // saved.
    void startFirst(const std::string& display = "") {
        std::vector<std::string> args =
            command(appDir_, {"--port", port_, "--timeout", "60"}, dataDir());
        std::vector<std::string> environment;
        if (!display.empty()) {
            // The arguments from command must hold --headless here, since erasing at the end
            // iterator of a failed find is undefined.
            args.erase(std::find(args.begin(), args.end(), "--headless"));
            // Keeps GTK on the given X server even when the tests are run from a Wayland session.
            environment = {"DISPLAY=" + display, "GDK_BACKEND=x11", "WAYLAND_DISPLAY="};
        }
        // Shared because the callback goes on using the promise after this function has returned,
        // and a promise cannot be copied.
        auto saved = std::make_shared<std::promise<void>>();
        first_ = std::async(std::launch::async, [this, args, environment, saved] {
            auto once = std::make_shared<std::atomic<bool>>(false);
            return runProcess(args, std::chrono::seconds(90),
                              [saved, once](std::string_view line) {
                                  // A page may report several saves, and a second set_value would
                                  // throw, so the exchange lets only the first one through.
                                  if (line.starts_with("E2E saved") && !once->exchange(true)) {
                                      saved->set_value();
                                  }
                              },
                              environment, {.ownProcessGroup = true, .started = [this](pid_t pid) {
                                                firstPid_ = pid;
                                            }});
        });
        ASSERT_EQ(saved->get_future().wait_for(std::chrono::seconds(60)),
                  std::future_status::ready);
    }

    ProcessResult endFirst(int signal) {
        // A negative id signals the whole process group: with 4321, kill(-4321) also reaches the
        // children in it. The id must be set by now, as 0 would mean the test's own group.
        kill(-firstPid_, signal);
        ProcessResult result = first_.get();
        std::cout << result.out << result.err;
        return result;
    }

    fs::path appDir_;
    // Every start on the one port: the pages' origin, and with it their stores, stay.
    const std::string port_ = freePort();
    // A future from std::async waits in its destructor, so a test that stops before endFirst still
    // lasts until the process is over.
    std::future<ProcessResult> first_;
    std::atomic<pid_t> firstPid_{0};
};

TEST_P(SingleInstanceTest, ASecondHeadlessStartEndsNamingTheFirstAndEverySaveStays) {
    startFirst();
    const ProcessResult second = run(appDir_, {"--port", port_, "--until", "^E2E saved"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find(fmt::format(
                  "marlet run: org.marlet.e2e is already running with the data folder {} "
                  "(process {})",
                  dataDir().string(), firstPid_.load())),
              std::string::npos);
    // No line from the page at all shows that the second start ended before running it.
    EXPECT_EQ(second.out.find("E2E"), std::string::npos);
    EXPECT_EQ(endFirst(SIGTERM).exitCode, 0);
    const ProcessResult third = run(appDir_, {"--port", port_, "--until", "^E2E saved"});
    EXPECT_TRUE(third.printed("E2E found 1 1 left 1"));
}

TEST_P(SingleInstanceTest, ASecondStartOnADisplayBringsTheFirstWindowToTheFront) {
    const auto xvfb = XvfbServer::start(800, 1400);
    startFirst(xvfb->display());
    XDisplay display(xvfb->display());
    const auto window = display.findWindow("Marlet E2E");
    ASSERT_TRUE(window.has_value());
    const Window other = display.openWindowOnTop(800, 1400);
    // Makes sure the first window really is covered; otherwise the check after the second start
    // could pass without any raise.
    ASSERT_EQ(display.topWindow(), other);
    const ProcessResult second = run(appDir_, {}, xvfb->display());
    // Raised on the first instance's main loop once it has answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The second process may be gone before the window is raised, so this polls. After five
    // seconds the loop gives up and the check below fails.
    while (display.topWindow() != window && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(display.topWindow(), window);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.out.find(fmt::format(
                  "org.marlet.e2e is already running with the data folder {} (process {}); its "
                  "window was brought to the front",
                  dataDir().string(), firstPid_.load())),
              std::string::npos);
    EXPECT_EQ(second.out.find("Local server"), std::string::npos);
    const ProcessResult first = endFirst(SIGTERM);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(first.printed("Window brought to the front: the application was started again"));
}

TEST_P(SingleInstanceTest, ACrashedInstanceDoesNotStopTheNextStart) {
    startFirst();
    // SIGKILL cannot be caught, so the instance gets no chance to tidy up and the next start meets
    // whatever it left.
    endFirst(SIGKILL);
    const ProcessResult next = run(appDir_, {"--until", "^E2E saved"});
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.err.find("already running"), std::string::npos);
    EXPECT_NE(next.out.find("E2E saved"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, SingleInstanceTest, ::testing::Values(kModern, kFallback),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace marlet::testing
