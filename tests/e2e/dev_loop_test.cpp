// The development loop of `marlet run`: the page's console on the terminal, a page from a
// development server, reloads on changes under www/, and the remote inspector.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <re2/re2.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "marlet_run_fixture.h"
#include "png.h"
#include "server/web_server.h"
#include "support/held_port.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// The whole answer to the request from 127.0.0.1:port, or "" when there is none.
std::string httpExchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                answer.append(buffer, static_cast<std::size_t>(n));
                if (answer.find("\r\n\r\n") != std::string::npos &&
                    answer.starts_with("HTTP/1.1 101")) {
                    break;  // the upgraded connection stays open
                }
            }
        }
    }
    ::close(fd);
    return answer;
}

std::string httpGet(int port, const std::string& path) {
    return httpExchange(
        port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Whether a printed line matches the pattern whole.
bool printedLine(const ProcessResult& result, const std::string& pattern) {
    const RE2 line("(?m)^" + pattern + "$");
    return RE2::PartialMatch(result.out, line);
}

// On either engine, the same lines: --until can wait for a console line on both.
class PageConsoleTest : public EngineRunTest {};

TEST_P(PageConsoleTest, PageConsoleAndUncaughtErrorsReachTheTerminalUnlessQuiet) {
    const fs::path appDir = app("dev_loop");
    const ProcessResult shown = run(appDir, {"--until", "uncaught error"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // Sources as the game's files below www/, whether served or read as files.
    EXPECT_TRUE(printedLine(shown, R"(index\.html:8: console\.log: page says 42 \{"ok":true\})"));
    EXPECT_TRUE(printedLine(shown, R"(sub/level\.js:2: console\.warn: level 1)"));
    EXPECT_TRUE(printedLine(
        shown,
        R"(index\.html:18: uncaught error: ReferenceError: Can't find variable: thisIsNotDefined)"));

    // The page's own lines through the Console plugin stay; its console goes.
    const ProcessResult quiet = run(appDir, {"--quiet", "--until", "^E2E ready"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("console."), std::string::npos);
    EXPECT_EQ(quiet.out.find("uncaught error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, PageConsoleTest, ::testing::Values(kModern, kFallback),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param.name);
                         });

// A bundler's server stands in: a folder of its own served on another localhost port, which
// the application's allow-navigation ("http://localhost:8080/*") does not name.
TEST_F(MarletRunTest, StartPageComesFromTheDevelopmentServerWithTheBridgeAndOnlyItsOrigin) {
    const fs::path appDir = app("dev_loop");
    const fs::path served = temp_ / "bundler";
    fs::copy(appDir / "www", served, fs::copy_options::recursive);
    std::ofstream(served / "sub" / "level.js") << "window.level = 7;\n";
    WebServer server(WebServerOptions{.roots = {ServedRoot(served)}, .port = 0});
    ASSERT_TRUE(server.start());
    const std::string origin = fmt::format("http://localhost:{}", server.port());
    // Another origin of the same server: not the development server's, so refused.
    const std::string elsewhere =
        fmt::format("http://127.0.0.1:{}{}/index.html", server.port(), served.string());
    const std::string startPage = origin + served.string() + "/index.html?away=" + elsewhere;

    const ProcessResult result =
        run(appDir, {"--start-page", startPage, "--until", "Internal navigation rejected"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.printed("Page loaded: " + startPage));
    EXPECT_TRUE(result.printed("E2E ready on " + origin + " iOS level 7 load 1"));
    EXPECT_TRUE(
        result.printed("ERROR Internal navigation rejected - <allow-navigation> not set "
                       "for url='" +
                       elsewhere + "'"));
    EXPECT_EQ(result.out.find("not loading"), std::string::npos);
}

TEST_F(MarletRunTest, StartPageMustBeHttpOrHttps) {
    const fs::path appDir = app("dev_loop");
    for (const char* url : {"file:///etc/passwd", "ftp://localhost/", "index.html", "http:x"}) {
        const ProcessResult result = run(appDir, {"--start-page", url});
        EXPECT_EQ(result.exitCode, 2) << url;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  fmt::format("marlet run: --start-page: '{}' is not an http or https URL (such "
                              "as http://localhost:5173/); see 'marlet run --help'",
                              url));
    }
}

// A change in a subfolder, written while the page runs: one reload, which sees it.
TEST_F(MarletRunTest, WatchReloadsThePageWhenAFileUnderWwwChanges) {
    const fs::path appDir = app("dev_loop");
    const ProcessResult result =
        run(appDir, {"--watch", "--quiet", "--until", "^E2E ready .* load 2$"}, "",
            [&](std::string_view line) {
                if (line.ends_with("level 1 load 1")) {
                    std::ofstream(appDir / "www" / "sub" / "level.js") << "window.level = 2;\n";
                }
            });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.printed("Reloading the page: www/sub/level.js changed"));
    EXPECT_TRUE(printedLine(result, "E2E ready on .* level 2 load 2"));
    EXPECT_EQ(result.out.find("Reloading", result.out.find("Reloading") + 1), std::string::npos);
}

// The web view keeps the bundle's answers for an hour; one port for every run keeps the page's
// origin, and with it what the cache holds, the same. Each edit is the same size as the text it
// replaces.
TEST_F(MarletRunTest, AnEditBetweenRunsShowsInTheNextRunWithOrWithoutTheCache) {
    const fs::path appDir = app("dev_loop");
    HeldPort free;
    const std::string port = std::to_string(free.port());
    free.release();
    const struct {
        const char* level;
        std::vector<std::string> options;
    } runs[] = {{"1", {}}, {"2", {}}, {"3", {"--no-cache"}}};
    for (const auto& next : runs) {
        std::ofstream(appDir / "www" / "sub" / "level.js", std::ios::trunc)
            << "window.level = " << next.level << ";\n";
        std::vector<std::string> options{"--port", port, "--quiet", "--until", "^E2E ready"};
        options.insert(options.end(), next.options.begin(), next.options.end());
        const ProcessResult result = run(appDir, options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(
            printedLine(result, fmt::format("E2E ready on .* level {} load 1", next.level)));
    }
}

// Headless, the one address printed is the remote inspector's front end: it lists the page, and
// the inspector it opens for it connects. The run goes on for a while after the page is ready,
// so that the inspector is still there to ask.
TEST_F(MarletRunTest, InspectHeadlessPrintsTheRemoteInspectorThatListsThePage) {
    const fs::path appDir = app("dev_loop");
    std::optional<int> port;
    std::string listing;
    std::string inspector;
    std::string socket;
    const ProcessResult result =
        run(appDir, {"--inspect", "--quiet", "--timeout", "5"}, "", [&](std::string_view line) {
            int found = 0;
            if (RE2::PartialMatch(line, R"(^Web inspector: http://127\.0\.0\.1:(\d+) )", &found)) {
                port = found;
            } else if (line.starts_with("E2E ready") && port) {
                listing = httpGet(*port, "/");
                inspector = httpGet(*port, "/Main.html");
                std::string target;
                if (RE2::PartialMatch(listing, R"((/socket/\d+/\d+/WebPage))", &target)) {
                    socket =
                        httpExchange(*port, "GET " + target +
                                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                "Sec-WebSocket-Version: 13\r\n\r\n");
                }
            }
        });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(port);
    EXPECT_TRUE(printedLine(result,
                            R"(Web inspector: http://127\.0\.0\.1:\d+ \(open it in a WebKit )"
                            R"(browser such as GNOME Web\)\. Any user of this machine can )"
                            R"(connect to it and run code in the page while the game runs)"));
    EXPECT_NE(listing.find(appDir.string() + "/www/index.html"), std::string::npos) << listing;
    EXPECT_TRUE(inspector.starts_with("HTTP/1.1 200")) << inspector.substr(0, 200);
    EXPECT_TRUE(socket.starts_with("HTTP/1.1 101")) << socket;
}

// With a display, the inspector opens in a window of its own: the device's window keeps the
// whole page.
TEST_F(MarletRunTest, InspectOnADisplayOpensTheInspectorBesideTheDevicesWindow) {
    const auto xvfb = XvfbServer::start(1600, 1400);
    XDisplay display(xvfb->display());
    bool inspectorShown = false;
    const fs::path screenshot = temp_ / "window.png";
    const ProcessResult result =
        run(app("dev_loop"),
            {"--inspect", "--quiet", "--timeout", "6", "--screenshot", screenshot.string()},
            xvfb->display(), [&](std::string_view line) {
                for (int i = 0; i < 30 && line.starts_with("E2E ready") && !inspectorShown; ++i) {
                    inspectorShown = display.findWindow("Web Inspector").has_value();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(inspectorShown);
    const Png png(screenshot);
    EXPECT_EQ(png.width(), 375);
    EXPECT_EQ(png.height(), 667);
}

}  // namespace
}  // namespace marlet::testing
