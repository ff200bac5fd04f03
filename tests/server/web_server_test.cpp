#include "server/web_server.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>

#include "foundation/file_descriptor.h"
#include "foundation/open_file_range.h"
#include "served_tree.h"
#include "server/http_date.h"
#include "server/loopback_socket.h"
#include "server/one_time_resources.h"
#include "server/server_log.h"
#include "support/held_port.h"
#include "support/http_client.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::HasSubstr;
using testing::HeldPort;
using testing::HttpResponse;
using ::testing::Not;
using testing::RawConnection;

// Counts the entries in the process's descriptor folder. The count includes the descriptor that
// reading the folder takes itself, so a single result is one too high, but two results can be
// compared. Descriptors that other threads open or close meanwhile would show up in it.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

class WebServerTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on a listening
    // server and a valid port.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // The port is known only once the server has started, so the name is built at each call. It is
    // also the form of Host value that the server accepts.
    std::string host() const { return "localhost:" + std::to_string(server.port()); }

    // Sends one request on a connection of its own. The extra headers are pasted in front of the
    // Connection line, so whatever is passed must be complete header lines, each ending in CRLF.
    // For HEAD the last argument says that no body follows, whatever Content-Length announces.
    HttpResponse request(const std::string& target, const std::string& headers = {},
                         const std::string& method = "GET") {
        return testing::exchange(
            server.port(),
            testing::getRequest(target, host(), headers + "Connection: close\r\n", method),
            method == "HEAD");
    }

    // Also applied to refusals such as 404, 405, 416 and 421, so these headers must not depend on
    // a file having been found. The allowed origin carries the port in use, not the configured 0.
    // For Content-Type mere presence is enough, as its value differs by answer.
    void expectCommonHeaders(const HttpResponse& response) {
        EXPECT_EQ(response.header("Server"), "Tazel");
        EXPECT_EQ(response.header("Access-Control-Allow-Origin"),
                  "http://localhost:" + std::to_string(server.port()));
        EXPECT_TRUE(response.header("Content-Type"));
    }

    testing::ServedTree tree;
    std::shared_ptr<OneTimeResources> once = std::make_shared<OneTimeResources>();
    // As the engine serves them: the bundle shipped, the data container changing.
    WebServer server{{.roots = {tree.app(), {tree.data(), Freshness::Changing}},
                      .port = 0,
                      .threads = 2,
                      .oneTimeResources = once}};
};

TEST_F(WebServerTest, SendsAWholeFileWithItsHeaders) {
    auto response = request(tree.path("app/www/index.html"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<html>hello</html>");
    expectCommonHeaders(response);
    EXPECT_EQ(response.header("Content-Type"), "text/html");
    EXPECT_EQ(response.header("Cache-Control"), "max-age=3600, public");
    EXPECT_EQ(response.header("Accept-Ranges"), "bytes");
    // A whole file is no range, so the header must be missing rather than cover all bytes.
    EXPECT_EQ(response.header("Content-Range"), std::nullopt);

    // The extension is matched without regard to case, escapes in the path are decoded before the
    // lookup, an empty file is still a 200, and repeated slashes count as one.
    EXPECT_EQ(request(tree.path("app/www/style.CSS")).header("Content-Type"), "text/css");
    EXPECT_EQ(request(tree.path("app/www/data.bin")).body, testing::ServedTree::pattern10k());
    EXPECT_EQ(request(tree.path("app/www/my%20page.html")).body, "spaced");
    EXPECT_EQ(request(tree.path("app/www/empty.txt")).status, 200);
    EXPECT_EQ(request(tree.path("data/Documents/save.json")).body, "{}");
    EXPECT_EQ(request(tree.path("app//www///index.html")).status, 200);
}

TEST_F(WebServerTest, HeadAnswersLikeGetWithoutTheBody) {
    // A raw connection stays open after the first answer, which the second request below depends
    // on.
    RawConnection connection(server.port());
    ASSERT_TRUE(
        connection.send(testing::getRequest(tree.path("app/www/data.bin"), host(), {}, "HEAD")));
    // Tells the reader to expect no body. Otherwise it would wait for the 10000 bytes that
    // Content-Length announces.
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
    // The file is 10000 bytes long, so its last valid position is 9999.
    const std::string file = testing::ServedTree::pattern10k();
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    // Ends are inclusive: 0-99 is 100 bytes. A suffix counts from the end, so -26 starts at 10000
    // - 26 = 9974, and an end past the file is cut to 9999. A start at or past the size, or a
    // suffix of zero bytes, gives 416 with the size alone. Reversed, multiple and unreadable
    // ranges are ignored and the whole file is sent. The start of 5000 nines fits no integer type,
    // yet it must count as past the end instead of wrapping round or being taken for unreadable.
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
        // An empty expected value stands for a missing header, as in the rows where the range is
        // ignored.
        EXPECT_EQ(response.header("Content-Range").value_or(""), c.contentRange) << c.range;
        EXPECT_EQ(response.header("Accept-Ranges"), "bytes") << c.range;
        // The body that comes with a 416 is left open; for the other rows it must match byte for
        // byte.
        if (c.status != 416) {
            EXPECT_EQ(response.body, c.body) << c.range;
        }
        expectCommonHeaders(response);
    }
}

// Small bodies are copied into the answer and larger ones sent from the file: the client
// cannot tell which, a range of a large file being small again.
TEST_F(WebServerTest, SendsSmallAndLargeFilesAndTheirRangesAlike) {
    std::string large(200'000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 7919 % 251);
    }
    const std::string file = tree.path("data/Documents/large.bin");
    std::ofstream(file, std::ios::binary) << large;
    const struct {
        std::string range;
        int status;
        std::string body;
    } cases[] = {
        {"", 200, large},
        {"bytes=30000-30099", 206, large.substr(30000, 100)},
        {"bytes=1000-120999", 206, large.substr(1000, 120'000)},
        {"bytes=-50000", 206, large.substr(150'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto response = request(file, c.range.empty() ? "" : "Range: " + c.range + "\r\n");
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_TRUE(response.body == c.body);
    }
}

// The web view asks whether its copy is still current: an unchanged file costs a 304 without a
// body; a resumed download gets the range only while the file is the version it started with.
TEST_F(WebServerTest, AnswersConditionalRequestsFromTheFilesValidators) {
    const std::string file = tree.path("app/www/data.bin");
    const std::string whole = testing::ServedTree::pattern10k();
    const HttpResponse first = request(file);
    // Fatal, because both values are dereferenced next.
    ASSERT_TRUE(first.header("ETag") && first.header("Last-Modified"));
    const std::string etag = *first.header("ETag");
    const std::string modified = *first.header("Last-Modified");
    // Strong, with the size (10000) in it.
    EXPECT_THAT(etag, ::testing::MatchesRegex("\"[0-9a-f]+-2710-[0-9a-f]+\""));
    // HTTP dates have whole seconds, so one second less is the nearest earlier date that can be
    // written.
    const std::int64_t seconds = *HttpDate::parse(modified);
    const std::string before = HttpDate::format(seconds - 1);
    const std::string after = HttpDate::format(seconds + 3600);
    const std::string range = "Range: bytes=0-99\r\n";

    // If-None-Match compares weakly, so a W/ prefix doesn't matter, and when present it decides
    // alone: a foreign tag gives 200 even with a date that would have given 304. One unquoted
    // entry spoils the whole list, although the right tag follows it. If-None-Match is judged
    // before the range. If-Range accepts just the strong tag; with anything else, even the exact
    // date, the range is dropped and the whole file sent.
    const struct {
        const char* what;
        std::string headers;
        int status;
    } cases[] = {
        {"tag", "If-None-Match: " + etag, 304},
        {"tag compared weakly", "If-None-Match: W/" + etag, 304},
        {"tag in a list", "If-None-Match: \"x\", W/\"y\" ," + etag, 304},
        {"any tag", "If-None-Match: *", 304},
        {"other tag", "If-None-Match: \"other\"", 200},
        {"malformed tag list", "If-None-Match: other, " + etag, 200},
        {"tag before date", "If-None-Match: \"other\"\r\nIf-Modified-Since: " + after, 200},
        {"same date", "If-Modified-Since: " + modified, 304},
        {"later date", "If-Modified-Since: " + after, 304},
        {"earlier date", "If-Modified-Since: " + before, 200},
        {"not a date", "If-Modified-Since: yesterday", 200},
        {"current before the range", range + "If-None-Match: " + etag, 304},
        {"range of this version", range + "If-Range: " + etag, 206},
        {"range of another version", range + "If-Range: \"nope\"", 200},
        {"range by a weak tag", range + "If-Range: W/" + etag, 200},
        {"range by a date", range + "If-Range: " + modified, 200},
        {"If-Range without a range", "If-Range: \"nope\"", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows leave out the final CRLF, which is added here; rows with two headers contain
        // the one between them.
        const HttpResponse response = request(file, c.headers + "\r\n");
        EXPECT_EQ(response.status, c.status);
        // The validators and the caching rule come with the 200, 206 and 304 alike, so a client
        // can refresh its stored copy from a 304 too.
        EXPECT_EQ(response.header("ETag"), etag);
        EXPECT_EQ(response.header("Last-Modified"), modified);
        EXPECT_EQ(response.header("Cache-Control"), "max-age=3600, public");
        // Beyond the status, a 304 must be empty, a 206 must hold exactly the 100 bytes asked for,
        // and a 200 must hold the whole file without any trace of a range.
        switch (c.status) {
            case 304:
                EXPECT_EQ(response.body, "");
                EXPECT_FALSE(response.header("Content-Range"));
                break;
            case 206:
                EXPECT_EQ(response.header("Content-Range"), "bytes 0-99/10000");
                EXPECT_EQ(response.body, whole.substr(0, 100));
                break;
            default:
                EXPECT_FALSE(response.header("Content-Range"));
                EXPECT_EQ(response.body, whole);
        }
    }
    // HEAD answers the same, without a body.
    RawConnection connection(server.port());
    connection.send(testing::getRequest(file, host(), "If-None-Match: " + etag + "\r\n", "HEAD"));
    EXPECT_EQ(connection.read(true).status, 304);
}

// A client that revalidates (with both validators, as browsers do) always gets a changed file.
TEST_F(WebServerTest, AChangedFileIsNeverJudgedUnchanged) {
    // Lies in the data container, whose files may change while the server runs.
    const std::string file = tree.path("data/Documents/level.json");
    // The original is 11 bytes long with a time of 1700000000 s and 100 ns. The first change
    // alters size and second. The second one keeps both and moves the time by 100 ns, so
    // Last-Modified stays the same and the tag alone can tell the versions apart.
    const struct {
        const char* what;
        const char* content;
        timespec modified;
    } changes[] = {
        {"grown, a second later", R"({"level":10})", {1'700'000'001, 0}},
        {"same size within the same second", R"({"level":2})", {1'700'000'000, 200}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        auto write = [&](const char* content, timespec modified) {
            // The temporary stream is closed at the end of this statement, so its writing can't
            // move the time that is set next.
            std::ofstream(file, std::ios::trunc | std::ios::binary) << content;
            // The first entry is the access time, the second the modification time.
            const timespec times[2] = {modified, modified};
            // A fatal assertion in a lambda leaves just the lambda, and it compiles because the
            // lambda returns nothing.
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        };
        write(R"({"level":1})", {1'700'000'000, 100});
        const HttpResponse old = request(file);
        ASSERT_EQ(old.status, 200);
        write(change.content, change.modified);
        // Sends both validators of the old version. In the second case the date alone would say
        // unchanged, so the differing tag has to win.
        const HttpResponse fresh =
            request(file, "If-None-Match: " + *old.header("ETag") +
                              "\r\nIf-Modified-Since: " + *old.header("Last-Modified") + "\r\n");
        EXPECT_EQ(fresh.status, 200);
        EXPECT_EQ(fresh.body, change.content);
        EXPECT_NE(fresh.header("ETag"), old.header("ETag"));
    }
}

// The bundle does not change while the application runs; the data container does.
TEST_F(WebServerTest, KeepsFilesFreshAsLongAsTheirRootAllows) {
    // The caching rule follows the root that the file really lies in, not the path it was asked
    // for by, so a link in the bundle must not lend its long lifetime to changing data.
    const struct {
        const char* path;
        const char* cacheControl;
    } cases[] = {
        {"app/www/index.html", "max-age=3600, public"},
        {"data/Documents/save.json", "no-cache"},
        // Through a link in the bundle: the file is the data container's.
        {"app/www/docs/save.json", "no-cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse whole = request(tree.path(c.path));
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.header("Cache-Control"), c.cacheControl);
        // Asking again with the tag just received must give a 304 under either rule: no-cache
        // permits a stored copy but demands this question before each use. The 304 has to repeat
        // the same rule.
        const HttpResponse current = request(
            tree.path(c.path), "If-None-Match: " + whole.header("ETag").value_or("") + "\r\n");
        EXPECT_EQ(current.status, 304);
        EXPECT_EQ(current.header("Cache-Control"), c.cacheControl);
    }
}

TEST_F(WebServerTest, ListsADirectory) {
    // Both spellings must give a listing directly, without a redirect to the one with the slash.
    for (const char* folder : {"app/www", "app/www/"}) {
        auto response = request(tree.path(folder));
        EXPECT_EQ(response.status, 200) << folder;
        EXPECT_EQ(response.header("Content-Type"), "text/html; charset=utf-8");
        // Its entries come and go: asked for again at each use, and without validators.
        EXPECT_EQ(response.header("Cache-Control"), "no-cache");
        EXPECT_FALSE(response.header("ETag"));
        EXPECT_FALSE(response.header("Last-Modified"));
        // The link holds the full path. A relative one would be resolved against the parent folder
        // when the address has no trailing slash.
        EXPECT_THAT(response.body, HasSubstr("href=\"" + tree.path("app/www/index.html") + "\""));
        // No bold tag may reach the page as live markup.
        EXPECT_THAT(response.body, Not(HasSubstr("<b>")));
        expectCommonHeaders(response);
    }
}

TEST_F(WebServerTest, AnswersMissingOutsideAndMalformedPathsWithoutLeakingAnything) {
    const std::string www = tree.path("app/www");
    // What lies outside the roots gets the same 404 as what doesn't exist, also when reached
    // through a link inside the bundle. The sibling folder shares the root's leading characters,
    // so comparing plain string prefixes would let it in. Paths that climb, plainly or escaped,
    // contain a NUL, end in a broken escape or lack the leading slash get 400. The name of 300
    // characters is longer than common file systems allow and must end as a 404, not as a server
    // error.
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
        // Several of the targets contain this word themselves, so an answer that repeats the
        // requested path fails here as well as one that sends the file.
        EXPECT_THAT(response.body, Not(HasSubstr("secret"))) << target;
        expectCommonHeaders(response);
    }
}

TEST_F(WebServerTest, AnswersOnlyRequestsAddressedToItself) {
    const std::string file = tree.path("app/www/index.html");
    const std::string port = std::to_string(server.port());
    // All three spellings of the loopback host are accepted, provided the port in use is given.
    for (const std::string& name : {"localhost:" + port, "127.0.0.1:" + port, "[::1]:" + port}) {
        EXPECT_EQ(testing::exchange(server.port(), testing::getRequest(file, name)).status, 200)
            << name;
    }
    // A foreign name, a missing port and a wrong port are refused alike, even though the
    // connection itself arrived over loopback.
    for (const std::string& name :
         {"evil.example:" + port, std::string("localhost"), std::string("localhost:1")}) {
        auto response = testing::exchange(server.port(), testing::getRequest(file, name));
        EXPECT_EQ(response.status, 421) << name;
        EXPECT_THAT(response.body, Not(HasSubstr("hello")));
        expectCommonHeaders(response);
    }
    // HTTP/1.0 allows a request without Host, but here it is refused like a foreign one.
    auto noHost = testing::exchange(server.port(), "GET " + file + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(noHost.status, 421);
    // Named twice, whichever comes first.
    for (const auto& [first, second] :
         {std::pair{host(), std::string("evil.example")},
          std::pair{std::string("evil.example"), host()}, std::pair{host(), host()}}) {
        // The second header is written in lower case, so the repetition must be noticed whatever
        // the spelling. Even two equal values give 400: the server doesn't pick one.
        auto twice = testing::exchange(
            server.port(), testing::getRequest(file, first, "host: " + second + "\r\n"));
        EXPECT_EQ(twice.status, 400) << first << " " << second;
        EXPECT_THAT(twice.body, Not(HasSubstr("hello")));
    }
}

TEST_F(WebServerTest, RefusesOtherMethodsAfterReadingTheirBody) {
    const std::string file = tree.path("app/www/index.html");
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "BREW"}) {
        // The same connection carries both requests. Were the five body bytes left unread, they
        // would be taken for the start of the next request, and the GET below would fail.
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

TEST_F(WebServerTest, HandsAOneTimeResourceOnceAndOnlyToAGetOfItsOwnPage) {
    const Bytes bytes(100000, 0xA5);
    const std::string path = *once->add(std::make_shared<const Bytes>(bytes));
    const std::string origin = "http://localhost:" + std::to_string(server.port());
    // None of these takes it.
    const std::pair<std::string, int> refused[] = {
        {"Origin: http://evil.example\r\n", 403},
        {"Origin: null\r\n", 403},
        {"Sec-Fetch-Site: cross-site\r\n", 403},
        {"Sec-Fetch-Site: same-site\r\n", 403},
        {"Origin: " + origin + "\r\nSec-Fetch-Site: none\r\n", 403},
    };
    for (const auto& [headers, status] : refused) {
        EXPECT_EQ(request(path, headers).status, status) << headers;
    }
    EXPECT_EQ(request(path, {}, "HEAD").status, 405);
    EXPECT_EQ(request(path, "Content-Length: 0\r\n", "POST").status, 405);
    // An unknown name, or one a letter off, finds nothing.
    EXPECT_EQ(request(std::string(OneTimeResources::kPathPrefix) + "0").status, 404);
    std::string near = path;
    near.back() = near.back() == '0' ? '1' : '0';
    EXPECT_EQ(request(near).status, 404);

    auto response = request(path, "Origin: " + origin + "\r\nSec-Fetch-Site: same-origin\r\n");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(response.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.header("Cache-Control"), "no-store");
    expectCommonHeaders(response);
    EXPECT_EQ(request(path).status, 404) << "served twice";
    EXPECT_EQ(once->size(), 0U);

    // A plain GET with neither header, as a page's fetch of its own origin may send it.
    EXPECT_EQ(request(*once->add(std::make_shared<const Bytes>(Bytes{1, 2, 3}))).body,
              "\x01\x02\x03");
}

// A range of a file held open is sent once from the file, as the file was when it was offered;
// once the file has been written or cut since, the fetch fails.
TEST_F(WebServerTest, SendsAnOpenFileRangeOnceAndRefusesItAfterTheFileChanged) {
    const std::string file = tree.path("data/Documents/big.bin");
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * 7919 + (i >> 11)) & 0xff);
    }
    std::ofstream(file, std::ios::binary) << content;
    const auto offer = [&](std::uint64_t offset, std::uint64_t length) {
        FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat facts {};
        EXPECT_EQ(::fstat(opened.get(), &facts), 0);
        return *once->add(std::make_shared<const OpenFileRange>(
            OpenFileRange{.file = std::move(opened),
                          .offset = offset,
                          .length = length,
                          .identity = FileIdentity::of(facts)}));
    };

    const std::string path = offer(1000, 150000);
    auto response = request(path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, content.substr(1000, 150000));
    EXPECT_EQ(response.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.header("Cache-Control"), "no-store");
    expectCommonHeaders(response);
    EXPECT_EQ(request(path).status, 404) << "served twice";

    // Rewritten in place at the same length; its time set apart, as two writes within one tick
    // of the file system's clock share a time.
    const std::string rewritten = offer(0, 100000);
    {
        FileDescriptor writing(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::pwrite(writing.get(), "X", 1, 5), 1);
        const struct timespec times[2] = {{.tv_sec = 1, .tv_nsec = 0}, {.tv_sec = 1, .tv_nsec = 0}};
        ASSERT_EQ(::futimens(writing.get(), times), 0);
    }
    EXPECT_EQ(request(rewritten).status, 410);
    EXPECT_EQ(request(rewritten).status, 404) << "a refused range is forgotten too";
    // Cut below the range's end.
    const std::string cut = offer(0, 100000);
    std::filesystem::resize_file(file, 50000);
    EXPECT_EQ(request(cut).status, 410);
    EXPECT_EQ(once->size(), 0U);
}

TEST_F(WebServerTest, ListensOnBothLoopbackAddresses) {
    // Hides the fixture's method of the same name; it is the plain request text, sent unchanged to
    // both addresses.
    const auto request = testing::getRequest(tree.path("app/www/index.html"), host());
    EXPECT_EQ(testing::exchange(server.port(), request, false, false).status, 200);
    EXPECT_EQ(testing::exchange(server.port(), request, false, true).status, 200);
}

TEST_F(WebServerTest, LogsEachRequestAtDebugLevel) {
    // Kept because the level outlives the test. It is restored after both answers have arrived, so
    // both requests are handled at Debug.
    const auto previous = ServerLog::level();
    testing::LogCapture log;
    ServerLog::setLevel(ServerLogLevel::Debug);
    request(tree.path("app/www/index.html"));
    request(tree.path("app/www/none"));
    ServerLog::setLevel(previous);
    // The line holds the method, the requested path and the status; failed requests are logged at
    // the same level as served ones.
    EXPECT_TRUE(log.contains("[DEBUG] GET " + tree.path("app/www/index.html") + " 200"));
    EXPECT_TRUE(log.contains("[DEBUG] GET " + tree.path("app/www/none") + " 404"));
}

TEST(WebServer, FollowsTheApplicationsBackgroundState) {
    testing::ServedTree tree;
    WebServer server({.roots = {tree.app()}, .port = 0, .threads = 1});
    // Asks for the port at each call, so it follows the server should the number change.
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
    // Not running must also mean that the port refuses connections.
    EXPECT_FALSE(RawConnection(port).connected());
    server.applicationWillEnterForeground();
    EXPECT_TRUE(server.isRunning());
    // Configured with port 0, the server could get another number at each start. It has to take
    // the earlier one again, or addresses already in use by a page would break.
    EXPECT_EQ(server.port(), port);
    EXPECT_TRUE(reachable());

    // Stopped in the background, it stays stopped in the foreground.
    server.applicationDidEnterBackground();
    // The server isn't listening at this moment, yet stop() must still cancel the restart that
    // coming to the foreground would bring.
    server.stop();
    server.applicationWillEnterForeground();
    EXPECT_FALSE(server.isRunning());

    // Asked to start in the background, it waits for the foreground.
    server.applicationDidEnterBackground();
    // False here means not listening yet. The wish to run is remembered and carried out by the
    // next call for the foreground.
    EXPECT_FALSE(server.start());
    EXPECT_FALSE(server.isRunning());
    server.applicationWillEnterForeground();
    EXPECT_TRUE(server.isRunning());
    EXPECT_TRUE(reachable());
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(RawConnection(port).connected());
}

// localhost may reach either address: a port another program holds on one of them is taken.
TEST(WebServer, ListensOnlyOnAPortItHasOnEveryLoopbackAddress) {
    testing::ServedTree tree;
    for (auto on : {HeldPort::On::Both, HeldPort::On::IPv4, HeldPort::On::IPv6}) {
        // Occupies the port on one or both addresses for the length of one round.
        HeldPort taken(on);
        ASSERT_TRUE(taken.held());
        // When both addresses are taken, the failure names 127.0.0.1. The same text is expected
        // from listenFailure() and, after a prefix, in the log.
        const std::string reason =
            fmt::format("{} port {} (bind: Address already in use)",
                        on == HeldPort::On::IPv6 ? "::1" : "127.0.0.1", taken.port());
        testing::LogCapture log;
        WebServer server({.roots = {tree.app()}, .port = taken.port()});
        EXPECT_FALSE(server.start());
        EXPECT_EQ(server.listenFailure(), reason);
        EXPECT_TRUE(log.contains("[WARNING] Could not listen on " + reason));
        // Nothing of it is left listening on the address it could have.
        for (bool ipv6 : {false, true}) {
            if (on == HeldPort::On::Both || (on == HeldPort::On::IPv6) == ipv6) {
                continue;
            }
            EXPECT_FALSE(RawConnection(taken.port(), ipv6).connected()) << ipv6;
        }
    }
}

TEST(WebServer, FallsBackInTurnOnItsFirstStartAndKeepsThePortItGot) {
    testing::ServedTree tree;
    HeldPort first;
    // Taken on IPv6 alone, which must be enough to rule the port out as a fallback.
    HeldPort second(HeldPort::On::IPv6);
    testing::LogCapture log;
    // The first port and the first fallback are taken, so the start must go on to the last entry,
    // 0, which lets the system choose.
    WebServer server(
        {.roots = {tree.app()}, .port = first.port(), .fallbackPorts = {second.port(), 0}});
    ASSERT_TRUE(server.start());
    const auto port = server.port();
    EXPECT_NE(port, first.port());
    EXPECT_NE(port, second.port());
    // Neither the refused ports nor their reasons may linger once a later one has worked.
    EXPECT_FALSE(server.listenFailure());
    // Failures made good are no warnings.
    EXPECT_FALSE(log.contains("[WARNING]"));
    for (bool ipv6 : {false, true}) {
        EXPECT_EQ(testing::exchange(port,
                                    testing::getRequest(tree.path("app/www/index.html"),
                                                        "localhost:" + std::to_string(port)),
                                    false, ipv6)
                      .status,
                  200);
    }

    // Back from the background it listens there or nowhere.
    server.applicationDidEnterBackground();
    // The configured port is free again, so a server that went through its list anew would
    // succeed. It must not: it belongs to the port it got.
    first.release();
    HeldPort taker(HeldPort::On::Both, port);
    // Also shows that the background state really gave the port up, on both addresses.
    ASSERT_TRUE(taker.held());
    server.applicationWillEnterForeground();
    EXPECT_FALSE(server.isRunning());
    // The number is kept even while the server couldn't get it back.
    EXPECT_EQ(server.port(), port);
    taker.release();
    // The port is tried when the foreground is entered, so freeing it isn't enough: another round
    // through the background is needed.
    server.applicationDidEnterBackground();
    server.applicationWillEnterForeground();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.port(), port);
}

TEST(WebServer, FreesAConnectionThatSendsNothing) {
    testing::ServedTree tree;
    // The short timeout keeps the test quick. The wait below allows five times as long, so a busy
    // machine doesn't fail it.
    WebServer server({.roots = {tree.app()}, .port = 0, .idleTimeout = std::chrono::seconds(1)});
    ASSERT_TRUE(server.start());
    RawConnection silent(server.port());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedByPeer(std::chrono::seconds(5)));
}

TEST(WebServer, AnswersWhileMoreThanAThousandClientsDribbleUnfinishedRequests) {
    // Far more than the server's two threads: a server that tied a thread to a connection until
    // its request was complete would never reach the last client.
    constexpr rlim_t kSlow = 1200;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Saved before the soft limit is raised to the hard one, which needs no special rights, and
    // put back at the end.
    const rlimit before = limit;
    limit.rlim_cur = limit.rlim_max;
    // The slow clients' ends, the server's, and its limit's reserve.
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 6 * kSlow) {
        GTEST_SKIP() << "the descriptor limit is too low";
    }
    {
        // The inner scope closes the server and all clients before the old limit is set again.
        testing::ServedTree tree;
        WebServer server({.roots = {tree.app()}, .port = 0, .threads = 2});
        ASSERT_TRUE(server.start());
        // A list builds its elements in place and never moves them while it grows.
        std::list<RawConnection> slow;
        for (rlim_t i = 0; i < kSlow; ++i) {
            // Breaks off within the Host header, so the server has to keep waiting for the rest.
            slow.emplace_back(server.port()).send("GET / HTTP/1.1\r\nHost: ");
        }
        const auto answer = testing::exchange(
            server.port(), testing::getRequest(tree.path("app/www/index.html"),
                                               "localhost:" + std::to_string(server.port())));
        EXPECT_EQ(answer.status, 200);
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST(WebServer, SurvivesHostileClientsWithoutLeakingDescriptors) {
    testing::ServedTree tree;
    const std::string big = tree.path("app/www/big.bin");
    // At 8 MiB the file is meant to outlast one write to a socket, so that clients can leave
    // during the answer. The temporary stream is closed before the descriptors are counted.
    std::ofstream(big, std::ios::binary) << std::string(8 << 20, 'z');
    // Counted before the server exists and again after its scope has ended; the difference is what
    // it failed to give back.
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
        // Status 0 stands for a connection dropped without a readable answer, which is as
        // acceptable as an error status. What must not come is a success.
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
            // Four seconds are twice the server's idle timeout, so input that it takes for an
            // unfinished request is covered too.
            EXPECT_TRUE(connection.closedByPeer(std::chrono::seconds(4)));
        }

        // Clients that leave mid-answer, or never finish their request.
        for (int i = 0; i < 8; ++i) {
            RawConnection leaving(port);
            leaving.send(testing::getRequest(big, host));
            // Waits until the answer has begun. The connection then closes at the end of the
            // round, while the rest of the file is still to be sent.
            EXPECT_TRUE(leaving.readable(std::chrono::seconds(5)));
        }
        // Declared after the server and kept to the end of the scope, so these unfinished requests
        // are still held by the client while the crowd is served.
        std::list<RawConnection> idle;
        for (int i = 0; i < 20; ++i) {
            idle.emplace_back(port).send("GET / HTTP/1.1\r\nHost: ");
        }

        // Many clients at once, each on its own connection.
        std::list<RawConnection> crowd;
        // Odd numbers connect over IPv6, even ones over IPv4. All 300 requests are sent before the
        // first answer is read, so the answers can't be taken one after another.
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
        // After all this an ordinary request must still be served.
        EXPECT_EQ(get(tree.path("app/www/index.html")).status, 200);
    }
    // The server was never stopped explicitly, so its destructor must have closed the listeners
    // and the remaining connections.
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace marlet
