/*
 * Checks two conversions that produce addresses on the local server: a file URL becomes an http
 * URL on localhost with the given port, and an http URL already on localhost is moved to another
 * port. Both give an empty result for a URL they do not cover, and the tables compare the full
 * text of the result, so a change in escaping or in an empty query or fragment shows up. The
 * functions are called directly, with no server running.
 */
#include "webview/local_server_url.h"

#include <gtest/gtest.h>

#include <string>

namespace marlet {
namespace {

// An empty query or fragment keeps its mark: "b.html?" and "b.html" are different URLs. A
// localhost host in the file URL is dropped.
TEST(LocalServerURL, FileURLsMapToTheServerWithTheirPathQueryAndFragment) {
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"file:///var/app/www/index.html", "http://localhost:8080/var/app/www/index.html"},
        {"file:///var/app/www/index.html?level=3#top",
         "http://localhost:8080/var/app/www/index.html?level=3#top"},
        {"file:///var/app/www/my%20page.html", "http://localhost:8080/var/app/www/my%20page.html"},
        // Decoded, then encoded again: an escaped '#' or '?' stays part of the name.
        {"file:///a/b%23c%3Fd.html", "http://localhost:8080/a/b%23c%3Fd.html"},
        {"file:///a/%C3%A9t%C3%A9.html", "http://localhost:8080/a/%C3%A9t%C3%A9.html"},
        {"file:///a/b.html?", "http://localhost:8080/a/b.html?"},
        {"file:///a/b.html#", "http://localhost:8080/a/b.html#"},
        {"file:///", "http://localhost:8080/"},
        {"file://localhost/var/app/x.html", "http://localhost:8080/var/app/x.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto url = localServerURLForFileURL(*Url::parse(c.file), 8080);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.expected);
    }
}

// The second URL has the right scheme but its path decodes to a NUL byte, which no file name can
// hold.
TEST(LocalServerURL, OnlyFileURLsThatNameAFileMap) {
    EXPECT_FALSE(localServerURLForFileURL(*Url::parse("http://example.com/a"), 8080));
    EXPECT_FALSE(localServerURLForFileURL(*Url::parse("file:///a%00b"), 8080));
}

TEST(LocalServerURL, LocalhostURLsMoveToAnotherPortWithTheRestAsWritten) {
    const struct {
        const char* url;
        const char* moved;  // none: not an http URL on localhost
    } cases[] = {
        {"http://localhost:41234/a/b%20c.html?x=1#top",
         "http://localhost:8080/a/b%20c.html?x=1#top"},
        {"http://localhost", "http://localhost:8080"},
        {"http://LocalHost:1?q", "http://LocalHost:8080?q"},
        {"http://localhost./a", "http://localhost.:8080/a"},
        {"https://localhost:1/a", nullptr},
        {"http://127.0.0.1:1/a", nullptr},
        {"http://localhost.example:1/a", nullptr},
        {"file:///a", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto moved = onLocalhostPort(*Url::parse(c.url), 8080);
        ASSERT_EQ(moved.has_value(), c.moved != nullptr);
        if (moved) {
            EXPECT_EQ(moved->absoluteString(), c.moved);
        }
    }
}

}  // namespace
}  // namespace marlet
