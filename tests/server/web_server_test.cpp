#include "server/web_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>

#include "served_tree.h"
#include "server/loopback_socket.h"
#include "server/server_log.h"
#include "support/http_client.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::HasSubstr;
using testing::HttpResponse;
using ::testing::Not;
using testing::RawConnection;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

class WebServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::string host() const { return "localhost:" + std::to_string(server.port()); }

    HttpResponse request(const std::string& target, const std::string& headers = {},
                         const std::string& method = "GET") {
        return testing::exchange(
            server.port(),
            testing::getRequest(target, host(), headers + "Connection: close\r\n", method),
            method == "HEAD");
    }

    void expectCommonHeaders(const HttpResponse& response) {
        EXPECT_EQ(response.header("Server"), "Tazel");
        EXPECT_EQ(response.header("Access-Control-Allow-Origin"),
                  "http://localhost:" + std::to_string(server.port()));
        EXPECT_TRUE(response.header("Content-Type"));
    }

    testing::ServedTree tree;
    WebServer server{{.roots = {tree.app(), tree.data()}, .port = 0, .threads = 2}};
};

TEST_F(WebServerTest, SendsAWholeFileWithItsHeaders) {
    auto response = request(tree.path("app/www/index.html"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<html>hello</html>");
    expectCommonHeaders(response);
    EXPECT_EQ(response.header("Content-Type"), "text/html");
    EXPECT_EQ(response.header("Cache-Control"), "max-age=3600, public");
    EXPECT_EQ(response.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(response.header("Content-Range"), std::nullopt);

    EXPECT_EQ(request(tree.path("app/www/style.CSS")).header("Content-Type"), "text/css");
    EXPECT_EQ(request(tree.path("app/www/data.bin")).body, testing::ServedTree::pattern10k());
    EXPECT_EQ(request(tree.path("app/www/my%20page.html")).body, "spaced");
    EXPECT_EQ(request(tree.path("app/www/empty.txt")).status, 200);
    EXPECT_EQ(request(tree.path("data/Documents/save.json")).body, "{}");
    EXPECT_EQ(request(tree.path("app//www///index.html")).status, 200);
}

TEST_F(WebServerTest, HeadAnswersLikeGetWithoutTheBody) {
    RawConnection connection(server.port());
    ASSERT_TRUE(
        connection.send(testing::getRequest(tree.path("app/www/data.bin"), host(), {}, "HEAD")));
    auto head = connection.read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), "10000");
    EXPECT_EQ(head.header("Accept-Ranges"), "bytes");
    expectCommonHeaders(head);
    // The next answer on the same connection starts right after the head: no body was sent.
    ASSERT_TRUE(connection.send(testing::getRequest(tree.path("app/www/index.html"), host())));
    EXPECT_EQ(connection.read().body, "<html>hello</html>");
}

TEST_F(WebServerTest, SendsOneRequestedRangeAndRefusesUnsatisfiableOnes) {
    const std::string file = testing::ServedTree::pattern10k();
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    const Case cases[] = {
        {"bytes=0-99", 206, "bytes 0-99/10000", file.substr(0, 100)},
        {"bytes=9990-", 206, "bytes 9990-9999/10000", file.substr(9990)},
        {"bytes=-26", 206, "bytes 9974-9999/10000", file.substr(9974)},
        {"bytes=5000-999999", 206, "bytes 5000-9999/10000", file.substr(5000)},
        {"bytes=10000-", 416, "bytes */10000", ""},
        {"bytes=-0", 416, "bytes */10000", ""},
        {"bytes=99-10", 200, "", file},
        {"bytes=0-1,5-6", 200, "", file},
        {"bytes=x-y", 200, "", file},
        {"bytes=" + std::string(5000, '9') + "-", 416, "bytes */10000", ""},
    };
    for (const auto& c : cases) {
        auto response = request(tree.path("app/www/data.bin"), "Range: " + c.range + "\r\n");
        EXPECT_EQ(response.status, c.status) << c.range;
        EXPECT_EQ(response.header("Content-Range").value_or(""), c.contentRange) << c.range;
        EXPECT_EQ(response.header("Accept-Ranges"), "bytes") << c.range;
        if (c.status != 416) {
            EXPECT_EQ(response.body, c.body) << c.range;
        }
        expectCommonHeaders(response);
    }
}

TEST_F(WebServerTest, ListsADirectory) {
    for (const char* folder : {"app/www", "app/www/"}) {
        auto response = request(tree.path(folder));
        EXPECT_EQ(response.status, 200) << folder;
        EXPECT_EQ(response.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(response.header("Cache-Control"), "max-age=3600, public");
        EXPECT_THAT(response.body, HasSubstr("href=\"" + tree.path("app/www/index.html") + "\""));
        EXPECT_THAT(response.body, Not(HasSubstr("<b>")));
        expectCommonHeaders(response);
    }
}

TEST_F(WebServerTest, AnswersMissingOutsideAndMalformedPathsWithoutLeakingAnything) {
    const std::string www = tree.path("app/www");
    const std::pair<std::string, int> cases[] = {
        {www + "/missing.html", 404},
        {tree.path("outside/secret.txt"), 404},
        {tree.path("app-sibling/x.txt"), 404},
        {www + "/secret-link.txt", 404},
        {www + "/escape/secret.txt", 404},
        {www + "/pipe", 404},  // neither file nor folder, and opening it must not block
        {"/etc/passwd", 404},
        {"/", 404},
        {www + "/" + std::string(300, 'x'), 404},
        {www + "/../../outside/secret.txt", 400},
        {www + "/%2e%2e/%2e%2e/outside/secret.txt", 400},
        {www + "/%2E%2E%2F%2E%2E%2Foutside%2Fsecret.txt", 400},
        {www + "/index.html%00.png", 400},
        {www + "/%", 400},
        {"relative.html", 400},
    };
    for (const auto& [target, status] : cases) {
        auto response = request(target);
        EXPECT_EQ(response.status, status) << target;
        EXPECT_THAT(response.body, Not(HasSubstr("secret"))) << target;
        expectCommonHeaders(response);
    }
}

TEST_F(WebServerTest, AnswersOnlyRequestsAddressedToItself) {
    const std::string file = tree.path("app/www/index.html");
    const std::string port = std::to_string(server.port());
    for (const std::string& name : {"localhost:" + port, "127.0.0.1:" + port, "[::1]:" + port}) {
        EXPECT_EQ(testing::exchange(server.port(), testing::getRequest(file, name)).status, 200)
            << name;
    }
    for (const std::string& name :
         {"evil.example:" + port, std::string("localhost"), std::string("localhost:1")}) {
        auto response = testing::exchange(server.port(), testing::getRequest(file, name));
        EXPECT_EQ(response.status, 421) << name;
        EXPECT_THAT(response.body, Not(HasSubstr("hello")));
        expectCommonHeaders(response);
    }
    auto noHost = testing::exchange(server.port(), "GET " + file + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(noHost.status, 421);
}

TEST_F(WebServerTest, RefusesOtherMethodsAfterReadingTheirBody) {
    const std::string file = tree.path("app/www/index.html");
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "BREW"}) {
        RawConnection connection(server.port());
        connection.send(testing::getRequest(file, host(), "Content-Length: 5\r\n", method) +
                        "hello");
        auto response = connection.read();
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(response.header("Allow"), "GET, HEAD");
        expectCommonHeaders(response);
        // The connection stays usable.
        connection.send(testing::getRequest(file, host()));
        EXPECT_EQ(connection.read().status, 200) << method;
    }
}

TEST_F(WebServerTest, ListensOnBothLoopbackAddresses) {
    const auto request = testing::getRequest(tree.path("app/www/index.html"), host());
    EXPECT_EQ(testing::exchange(server.port(), request, false, false).status, 200);
    EXPECT_EQ(testing::exchange(server.port(), request, false, true).status, 200);
}

TEST_F(WebServerTest, LogsEachRequestAtDebugLevel) {
    const auto previous = ServerLog::level();
    testing::LogCapture log;
    ServerLog::setLevel(ServerLogLevel::Debug);
    request(tree.path("app/www/index.html"));
    request(tree.path("app/www/none"));
    ServerLog::setLevel(previous);
    EXPECT_TRUE(log.contains("[DEBUG] GET " + tree.path("app/www/index.html") + " 200"));
    EXPECT_TRUE(log.contains("[DEBUG] GET " + tree.path("app/www/none") + " 404"));
}

TEST(WebServer, FollowsTheApplicationsBackgroundState) {
    testing::ServedTree tree;
    WebServer server({.roots = {tree.app()}, .port = 0, .threads = 1});
    auto reachable = [&] {
        const auto port = server.port();
        return testing::exchange(port, testing::getRequest(tree.path("app/www/index.html"),
                                                           "localhost:" + std::to_string(port)))
                   .status == 200;
    };
    ASSERT_TRUE(server.start());
    const auto port = server.port();
    EXPECT_TRUE(reachable());

    server.applicationDidEnterBackground();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(RawConnection(port).connected());
    server.applicationWillEnterForeground();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.port(), port);
    EXPECT_TRUE(reachable());

    // Stopped in the background, it stays stopped in the foreground.
    server.applicationDidEnterBackground();
    server.stop();
    server.applicationWillEnterForeground();
    EXPECT_FALSE(server.isRunning());

    // Asked to start in the background, it waits for the foreground.
    server.applicationDidEnterBackground();
    EXPECT_FALSE(server.start());
    EXPECT_FALSE(server.isRunning());
    server.applicationWillEnterForeground();
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(reachable());
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(RawConnection(port).connected());
}

TEST(WebServer, ABusyPortIsLoggedWithAddressPortAndReason) {
    auto v4 = LoopbackSocket::open(LoopbackSocket::Family::IPv4, 0);
    ASSERT_GE(v4.fd, 0);
    auto v6 = LoopbackSocket::open(LoopbackSocket::Family::IPv6, v4.port);
    testing::ServedTree tree;
    testing::LogCapture log;
    {
        WebServer server({.roots = {tree.app()}, .port = v4.port});
        EXPECT_EQ(server.start(), v6.fd < 0);
        EXPECT_TRUE(log.contains("[WARNING] Could not listen on 127.0.0.1 port " +
                                 std::to_string(v4.port) + " (bind: Address already in use)"));
        if (v6.fd >= 0) {
            EXPECT_TRUE(log.contains("[WARNING] Could not listen on ::1 port " +
                                     std::to_string(v4.port) + " (bind: Address already in use)"));
        }
    }
    ::close(v4.fd);
    if (v6.fd >= 0) {
        ::close(v6.fd);
    }
}

TEST(WebServer, FreesAConnectionThatSendsNothing) {
    testing::ServedTree tree;
    WebServer server({.roots = {tree.app()}, .port = 0, .idleTimeout = std::chrono::seconds(1)});
    ASSERT_TRUE(server.start());
    RawConnection silent(server.port());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedByPeer(std::chrono::seconds(5)));
}

TEST(WebServer, SurvivesHostileClientsWithoutLeakingDescriptors) {
    testing::ServedTree tree;
    const std::string big = tree.path("app/www/big.bin");
    std::ofstream(big, std::ios::binary) << std::string(8 << 20, 'z');
    const auto before = openDescriptors();
    {
        WebServer server({.roots = {tree.app()},
                          .port = 0,
                          .threads = 2,
                          .idleTimeout = std::chrono::seconds(2)});
        ASSERT_TRUE(server.start());
        const auto port = server.port();
        const std::string host = "localhost:" + std::to_string(port);
        auto get = [&](const std::string& target, const std::string& headers = {}) {
            return testing::exchange(port, testing::getRequest(target, host, headers));
        };

        // Headers of common sizes are read; huge headers and targets are refused, not
        // buffered without end.
        for (const std::string& header : {"Cookie: " + std::string(4096, 'c') + "\r\n",
                                          "X-Filler: " + std::string(12 * 1024, 'x') + "\r\n"}) {
            EXPECT_EQ(get(tree.path("app/www/index.html"), header).status, 200);
        }
        auto huge = get(tree.path("app/www/index.html"),
                        "X-Filler: " + std::string(256 * 1024, 'h') + "\r\n");
        EXPECT_TRUE(huge.status == 0 || huge.status >= 400) << huge.status;
        auto longTarget = get(tree.path("app/www/") + std::string(64 * 1024, 'a'));
        EXPECT_TRUE(longTarget.status == 0 || longTarget.status >= 400) << longTarget.status;
        // Garbage is answered with an error or dropped, at the latest when the client idles.
        for (const std::string& garbage :
             {std::string("\0\r\n\r\n", 5), std::string("GARBAGE\r\n\r\n"),
              std::string("GET /\0/x HTTP/1.1\r\nHost: ") + host + "\r\n\r\n",
              std::string("GET / HTTP/9.9\r\n\r\n")}) {
            RawConnection connection(port);
            connection.send(garbage);
            EXPECT_TRUE(connection.closedByPeer(std::chrono::seconds(4)));
        }

        // Clients that leave mid-answer, or never finish their request.
        for (int i = 0; i < 8; ++i) {
            RawConnection leaving(port);
            leaving.send(testing::getRequest(big, host));
            EXPECT_TRUE(leaving.readable(std::chrono::seconds(5)));
        }
        std::list<RawConnection> idle;
        for (int i = 0; i < 20; ++i) {
            idle.emplace_back(port).send("GET / HTTP/1.1\r\nHost: ");
        }

        // Many clients at once, each on its own connection.
        std::list<RawConnection> crowd;
        for (int i = 0; i < 300; ++i) {
            auto& connection = crowd.emplace_back(port, i % 2 == 1);
            ASSERT_TRUE(connection.connected()) << i;
            connection.send(testing::getRequest(tree.path("app/www/index.html"), host));
        }
        int served = 0;
        for (auto& connection : crowd) {
            served += connection.read().body == "<html>hello</html>" ? 1 : 0;
        }
        EXPECT_EQ(served, 300);
        EXPECT_EQ(get(tree.path("app/www/index.html")).status, 200);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace marlet
