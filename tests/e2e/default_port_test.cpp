// The real program on its default port, 8080, and what happens when another program holds it:
// the application's pages load from a port of its own, kept in its data container, and never
// from the other program. These tests use port 8080 itself, one at a time.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "foreign_server.h"
#include "marlet_run_fixture.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kDefaultPort = 8080;

// The port of the first line that matches `pattern`, whose one group is the port.
std::optional<int> portIn(const ProcessResult& result, const std::string& pattern) {
    // RE2 parses the group straight into the int, so a number too large for it counts as no match
    // and gives nullopt, just like a missing line.
    int port = 0;
    if (!RE2::PartialMatch(result.out, pattern, &port)) {
        return std::nullopt;
    }
    return port;
}

std::optional<int> loadedPort(const ProcessResult& result) {
    return portIn(result, R"((?m)^Page loaded: http://localhost:(\d+)/)");
}

// The helpers build a command line or an application folder and start nothing, so a test can run
// the command in turn with runCommand or on a thread of its own with runProcess.
class DefaultPortRunTest : public MarletRunTest {
  protected:
    // Without --port: the default port, or the application's own.
    std::vector<std::string> onDefaultPort(const fs::path& appDir, std::vector<std::string> options,
                                           const fs::path& dataDir) {
        return command(appDir, std::move(options), dataDir, false);
    }

    // The task travels as the fragment of the start page: "storage" turns "index.html" in
    // config.xml into "index.html#storage". Two applications in one test need different copy
    // names, or they would share a folder.
    fs::path localServerApp(const std::string& task, const std::string& copyName = "app") {
        const fs::path appDir = app("local_server", copyName);
        replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#" + task + "\"");
        return appDir;
    }
};

TEST_F(DefaultPortRunTest, TheExampleGameLoadsFromPort8080WhenItIsFree) {
    // The game's configuration allows only http://localhost:8080/*. "Game ready" comes after
    // the device information came back over the bridge.
    const ProcessResult result =
        runCommand(onDefaultPort(EXAMPLE_GAME, {"--until", "^Game ready$"}, dataDir()));
    EXPECT_EQ(result.exitCode, 0);
    // The page's URL path is the file's path on disk, appended right after the port. Normalizing
    // removes "." and ".." parts from the text, which would otherwise keep it from equalling the
    // printed URL.
    const std::string startPage =
        (fs::path(EXAMPLE_GAME) / "www" / "index.html").lexically_normal();
    EXPECT_TRUE(result.printed("Local server on port 8080: the default port"));
    EXPECT_TRUE(result.printed("Page loaded: http://localhost:8080" + startPage));
    EXPECT_TRUE(result.printed("Game ready"));
}

// The name becomes the end of the test's name, so it must be unique among the cases and hold
// letters, digits or underscores.
struct ForeignCase {
    const char* name;
    HeldPort::On on;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ForeignServerTest : public DefaultPortRunTest,
                          public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignServerTest, TheGameLoadsOnAPortOfItsOwnAndNoForeignPageRuns) {
    // Holds the port before the game starts and stays in scope to the end of the test, since its
    // request count is read last.
    ForeignServer foreign(GetParam().on, kDefaultPort);
    if (!foreign.listening()) {
        GTEST_SKIP() << "another program already holds port 8080";
    }
    const ProcessResult result =
        runCommand(onDefaultPort(EXAMPLE_GAME, {"--until", "^Game ready$"}, dataDir()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("Game ready"));
    const std::optional<int> port = loadedPort(result);
    ASSERT_TRUE(port);
    EXPECT_NE(*port, kDefaultPort);
    EXPECT_TRUE(result.printed(fmt::format(
        "Local server on port {}: port 8080 is taken; this port was chosen for the application "
        "and is remembered in its data container",
        *port)));
    // Two separate checks: no foreign text in the output, and no request at all, which would also
    // catch a page that was fetched but printed nothing.
    EXPECT_EQ(result.out.find("FOREIGN"), std::string::npos);
    EXPECT_EQ(foreign.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ForeignServerTest,
                         ::testing::Values(ForeignCase{"both", HeldPort::On::Both},
                                           ForeignCase{"ipv4", HeldPort::On::IPv4},
                                           ForeignCase{"ipv6", HeldPort::On::IPv6}),
                         [](const ::testing::TestParamInfo<ForeignCase>& entry) {
                             return std::string(entry.param.name);
                         });

TEST_F(DefaultPortRunTest, TheSameDataContainerKeepsItsPortAndItsLocalStorage) {
    const fs::path appDir = localServerApp("storage");
    const std::string pattern = R"((?m)^E2E runs before (\d+) at http://localhost:(\d+)$)";
    int runs = -1;
    int firstPort = 0;
    {
        // The block bounds the foreign server's life: its end comes before the second run, while
        // firstPort, declared outside, is still needed there.
        ForeignServer foreign(HeldPort::On::Both, kDefaultPort);
        if (!foreign.listening()) {
            GTEST_SKIP() << "another program already holds port 8080";
        }
        const ProcessResult first =
            runCommand(onDefaultPort(appDir, {"--until", "^E2E runs"}, dataDir()));
        EXPECT_EQ(first.exitCode, 0);
        ASSERT_TRUE(RE2::PartialMatch(first.out, pattern, &runs, &firstPort)) << first.out;
        EXPECT_EQ(runs, 0);
        EXPECT_NE(firstPort, kDefaultPort);
        EXPECT_EQ(foreign.requests(), 0);
    }
    // Port 8080 is free again; the application's origin, and its storage, stay.
    const ProcessResult second =
        runCommand(onDefaultPort(appDir, {"--until", "^E2E runs"}, dataDir()));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.printed(fmt::format(
        "Local server on port {}: the application's own port, remembered in its data container",
        firstPort)));
    // localStorage belongs to an origin, port included. A count of 1 therefore shows both that the
    // first run's entry was kept and that the page came back on the same port; another port would
    // show 0.
    EXPECT_TRUE(second.printed(fmt::format("E2E runs before 1 at http://localhost:{}", firstPort)))
        << second.out;
}

TEST_F(DefaultPortRunTest, TwoApplicationsSideBySideEachLoadTheirOwnPages) {
    const fs::path first = localServerApp("whoami", "app-a");
    const fs::path second = localServerApp("whoami", "app-b");
    // The two copies are otherwise alike; the letter in the page's own line tells whose files were
    // served.
    replaceIn(first / "www" / "index.html", "'fixture'", "'A'");
    replaceIn(second / "www" / "index.html", "'fixture'", "'B'");
    // Without --until each stays open to the end of its time, so the two run at once.
    auto runFor = [this](const fs::path& appDir, const std::string& data) {
        // The command is built on the test's thread, in the capture, before the new thread starts.
        // std::launch::async matters: a deferred call would not run until get(), one application
        // after the other.
        return std::async(std::launch::async,
                          [args = onDefaultPort(appDir, {"--timeout", "10"}, temp_ / data)] {
                              return runProcess(args);
                          });
    };
    auto runningA = runFor(first, "data-a");
    auto runningB = runFor(second, "data-b");
    const ProcessResult a = runningA.get();
    const ProcessResult b = runningB.get();
    // Recorded here, after both get() calls, so that the two threads' output is not mixed.
    RecordProperty("output", a.out + a.err + b.out + b.err);
    std::cout << a.out << a.err << b.out << b.err;

    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(b.exitCode, 0);
    const std::optional<int> portA = portIn(a, R"((?m)^E2E app A at http://localhost:(\d+)$)");
    const std::optional<int> portB = portIn(b, R"((?m)^E2E app B at http://localhost:(\d+)$)");
    ASSERT_TRUE(portA && portB);
    EXPECT_NE(*portA, *portB);
    EXPECT_EQ(a.out.find("E2E app B"), std::string::npos);
    EXPECT_EQ(b.out.find("E2E app A"), std::string::npos);
}

TEST_F(DefaultPortRunTest, ASecondStartWithTheSameDataFolderEndsAndTheOriginStays) {
    const fs::path appDir = app("progress");
    replaceIn(appDir / "config.xml", "CHOICE", "cloud");
    // Set through the started callback while the first run is on another thread, and read here
    // after that run has printed its save.
    std::atomic<pid_t> firstPid = 0;
    auto saved = std::make_shared<std::promise<void>>();
    // The future is declared after the state its thread refers to, so it is destroyed first, and a
    // std::async future waits for its thread when destroyed. An assertion that leaves the test
    // early therefore leaves no thread with dangling references.
    auto running = std::async(std::launch::async, [&, saved] {
        bool said = false;
        return runProcess(onDefaultPort(appDir, {"--timeout", "60"}, dataDir()),
                          std::chrono::seconds(90),
                          [&said, saved](std::string_view line) {
                              // The exchange lets the first matching line through and no later
                              // one: a second set_value on the same promise would throw.
                              if (line.starts_with("E2E saved") && !std::exchange(said, true)) {
                                  saved->set_value();
                              }
                          },
                          {}, {.started = [&firstPid](pid_t pid) { firstPid = pid; }});
    });
    ASSERT_EQ(saved->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

    const ProcessResult second =
        runCommand(onDefaultPort(appDir, {"--until", "^E2E saved"}, dataDir()));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find(fmt::format(
                  "marlet run: org.marlet.e2e is already running with the data folder {} "
                  "(process {})",
                  dataDir().string(), firstPid.load())),
              std::string::npos);
    // The refused start ends before it gets as far as a server, so it cannot choose or remember
    // another port.
    EXPECT_EQ(second.out.find("Local server"), std::string::npos);

    // Sent after the second start has been refused, which needs the first still running. The
    // signal is expected to end the program in an orderly way, with exit code 0.
    kill(firstPid, SIGTERM);
    const ProcessResult first = running.get();
    std::cout << first.out << first.err;
    EXPECT_EQ(first.exitCode, 0);
    // The refusal above holds on any port; what follows depends on the first run having had 8080.
    if (!first.printed("Local server on port 8080: the default port")) {
        GTEST_SKIP() << "another program held port 8080";
    }
    // Nothing made the application's port another: the third start finds every save.
    const ProcessResult third =
        runCommand(onDefaultPort(appDir, {"--until", "^E2E saved"}, dataDir()));
    EXPECT_TRUE(third.printed("Local server on port 8080: the default port"));
    // One save found, the first run's; the refused start added none.
    EXPECT_TRUE(third.printed("E2E found 1 1 left 1"));
}

TEST_F(DefaultPortRunTest, StoresFollowTheOriginWhenAnotherProgramTakesItsPort) {
    const fs::path appDir = app("progress");
    // Kept where the web view works only: no backup could bring them back.
    replaceIn(appDir / "config.xml", "CHOICE", "cloud");
    const ProcessResult first =
        runCommand(onDefaultPort(appDir, {"--until", "^E2E saved"}, dataDir()));
    // A move away from port 8080 can be seen only if the stores were first made there.
    if (!first.printed("Local server on port 8080: the default port")) {
        GTEST_SKIP() << "another program holds port 8080";
    }
    ASSERT_TRUE(first.printed("E2E saved 1 1"));
    int port = 0;
    {
        ForeignServer foreign(HeldPort::On::Both, kDefaultPort);
        if (!foreign.listening()) {
            GTEST_SKIP() << "another program took port 8080";
        }
        const ProcessResult second =
            runCommand(onDefaultPort(appDir, {"--until", "^E2E saved"}, dataDir()));
        EXPECT_EQ(second.exitCode, 0);
        // A missing line becomes 0, which the assertion below reports, instead of reading an empty
        // optional.
        port = loadedPort(second).value_or(0);
        ASSERT_NE(port, 0);
        EXPECT_NE(port, kDefaultPort);
        for (const char* store : {"localStorage database", "websql databases"}) {
            EXPECT_TRUE(second.printed(fmt::format(
                "Moved the {} with the pages' origin from port 8080 to port {}.", store, port)));
        }
        EXPECT_TRUE(second.printed("E2E found 1 1 left 1"));
    }
    // The origin moved for good: with port 8080 free again, the pages stay where they are.
    const ProcessResult third =
        runCommand(onDefaultPort(appDir, {"--until", "^E2E saved"}, dataDir()));
    // An empty optional equals no int, so a run that loaded no page fails here too.
    EXPECT_EQ(loadedPort(third), port);
    // The counts grow by one a run: the first saved 1 1, the second found 1 1, this one finds 2 2.
    // A store left behind at either origin would show fewer.
    EXPECT_TRUE(third.printed("E2E found 2 2 left 2"));
}

}  // namespace
}  // namespace marlet::testing
