/*
 * Checks Url: strict and lenient parsing, the decoded components, reference resolution, path
 * encoding, file URLs and origins. Parsing and resolving return an optional that is empty for text
 * that is not a valid reference. absoluteString gives the text as parsed, while path is decoded
 * and loses a trailing slash, and query keeps its percent escapes. Two parameterized suites run
 * the same checks over a table of cases; the other tests loop over small tables of their own.
 */
#include "foundation/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace marlet {
namespace {

using std::nullopt;
using Text = std::optional<std::string>;

struct ComponentCase {
    std::string text;
    std::string scheme;
    Text host;
    std::optional<int> port;
    std::string path;
    Text query;
    Text fragment;
};

// GoogleTest finds this by argument type and uses it to show a case by its text, not as raw bytes.
// It has to be in the namespace of the type.
void PrintTo(const ComponentCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class UrlComponents : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(UrlComponents, SplitsAndDecodes) {
    const ComponentCase& c = GetParam();
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    // Splitting must not normalise anything: capitals, an empty port and escapes all come back as
    // written.
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
}

// A trailing slash is dropped before decoding: "/app/" gives "/app", but "/a%2F" gives "/a/"
// because its slash only appears once decoded. The root "/" stays. The row with %00 states the
// length 4, since the expected path contains a NUL that would end a plain literal.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlComponents,
    ::testing::Values(
        ComponentCase{"http://example.com", "http", "example.com", nullopt, "", nullopt, nullopt},
        ComponentCase{"http://example.com/", "http", "example.com", nullopt, "/", nullopt, nullopt},
        ComponentCase{"https://example.com/app/", "https", "example.com", nullopt, "/app", nullopt,
                      nullopt},
        ComponentCase{"https://example.com:8080/a/b?x=1&y=%20#top", "https", "example.com", 8080,
                      "/a/b", "x=1&y=%20", "top"},
        // Capitals stay as written; matching decides about case.
        ComponentCase{"HTTP://Example.COM/A", "HTTP", "Example.COM", nullopt, "/A", nullopt,
                      nullopt},
        ComponentCase{"http://[::1]:8080/x", "http", "::1", 8080, "/x", nullopt, nullopt},
        ComponentCase{"http://[2001:db8::7]/", "http", "2001:db8::7", nullopt, "/", nullopt,
                      nullopt},
        ComponentCase{"http://user:pw@host:0/", "http", "host", 0, "/", nullopt, nullopt},
        // An empty port is no port.
        ComponentCase{"http://host:/p", "http", "host", nullopt, "/p", nullopt, nullopt},
        ComponentCase{"http://host/?#", "http", "host", nullopt, "/", "", ""},
        // Decoded path; an encoded slash at the end is data, not a separator.
        ComponentCase{"http://h/my%20page.html", "http", "h", nullopt, "/my page.html", nullopt,
                      nullopt},
        ComponentCase{"http://h/a%2F", "http", "h", nullopt, "/a/", nullopt, nullopt},
        ComponentCase{"http://h/caf%C3%A9/%2e%2e/x", "http", "h", nullopt, "/caf\xC3\xA9/../x",
                      nullopt, nullopt},
        ComponentCase{"http://h/a%00b", "http", "h", nullopt, std::string("/a\0b", 4), nullopt,
                      nullopt},
        ComponentCase{"file:///var/app/www/index.html", "file", nullopt, nullopt,
                      "/var/app/www/index.html", nullopt, nullopt},
        ComponentCase{"file://localhost/tmp/", "file", "localhost", nullopt, "/tmp", nullopt,
                      nullopt},
        ComponentCase{"tel:+123", "tel", nullopt, nullopt, "+123", nullopt, nullopt},
        ComponentCase{"mailto:a@b.example?subject=hi", "mailto", nullopt, nullopt, "a@b.example",
                      "subject=hi", nullopt},
        ComponentCase{"about:blank", "about", nullopt, nullopt, "blank", nullopt, nullopt},
        // Relative references.
        ComponentCase{"index.html?level=1#top", "", nullopt, nullopt, "index.html", "level=1",
                      "top"},
        ComponentCase{"sub/dir/", "", nullopt, nullopt, "sub/dir", nullopt, nullopt},
        ComponentCase{"//cdn.example/lib.js", "", "cdn.example", nullopt, "/lib.js", nullopt,
                      nullopt},
        ComponentCase{"?error=x", "", nullopt, nullopt, "", "error=x", nullopt},
        ComponentCase{"", "", nullopt, nullopt, "", nullopt, nullopt}));

TEST(Url, RefusesWhatIsNotAUriReference) {
    // Among these are escapes without two hex digits, a port above 65535, an unclosed bracket, a
    // raw non-ASCII byte and a second "#".
    for (const char* text :
         {"http://exa mple.com/", "http://h/a b", "http://h/%zz", "http://h/%4", "http://h:99999/",
          "http://h:65536/", "http://[::1/", "http://h/caf\xC3\xA9", "ht tp://h/", "http://h/<x>",
          "index.html#a#b"}) {
        EXPECT_FALSE(Url::parse(text).has_value()) << text;
    }
    // The highest port there is, one below the refused 65536.
    EXPECT_EQ(Url::parse("http://h:65535/")->port(), 65535);
}

// Addresses that browsers accept and WebKit reports as they are written.
TEST(Url, LenientParseEncodesWhatBrowsersAccept) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Only what the strict parser would refuse is encoded. A percent sign becomes %25 when two hex
    // digits do not follow, so "%zz" turns into "%25zz" but "%20" stays. Brackets around an IPv6
    // host are kept and those in the path are encoded. The first "#" starts the fragment; the next
    // one is data and becomes %23.
    const Case cases[] = {
        {R"(http://h/game?cfg={"l":2})", "http://h/game?cfg=%7B%22l%22:2%7D"},
        {"http://h/a?ids[]=1&family=A|B#/lvl[2]",
         "http://h/a?ids%5B%5D=1&family=A%7CB#/lvl%5B2%5D"},
        {"http://[::1]:8080/a[1]", "http://[::1]:8080/a%5B1%5D"},
        {"http://h/a b/caf\xC3\xA9^`\\<>", "http://h/a%20b/caf%C3%A9%5E%60%5C%3C%3E"},
        {"http://h/100%?x=%zz&y=%4", "http://h/100%25?x=%25zz&y=%254"},
        {"http://h/ok%20done#a#b", "http://h/ok%20done#a%23b"},
        {"index.html?x={1}", "index.html?x=%7B1%7D"},
        {"about:blank", "about:blank"},
    };
    for (const Case& c : cases) {
        const auto url = Url::parseLenient(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->absoluteString(), c.encoded);
    }
    // The query is handed out in its encoded form, not as it was typed.
    EXPECT_EQ(Url::parseLenient("http://h/a?ids[]=1")->query(), "ids%5B%5D=1");
    EXPECT_EQ(Url::parseLenient("http://[::1]/")->host(), "::1");
    // No encoding mends a port out of range.
    EXPECT_FALSE(Url::parseLenient("http://h:99999/a b").has_value());
}

TEST(Url, LongTextParses) {
    // 1,048,576 characters, far longer than ordinary addresses, which a parser that recursed for
    // each character could not take on a normal stack.
    const std::string path(1 << 20, 'a');
    const auto url = Url::parse("http://h/" + path + "?q");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path(), "/" + path);
    EXPECT_EQ(url->query(), "q");
}

// The expected text is the whole resolved address, so parts taken over from the base are checked
// as well.
struct ResolveCase {
    std::string base;
    std::string reference;
    std::string expected;
};

// Names the reference first, since many rows share one base.
void PrintTo(const ResolveCase& c, std::ostream* out) {
    *out << '"' << c.reference << "\" against \"" << c.base << '"';
}

class UrlResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(UrlResolve, FollowsReferenceResolution) {
    const ResolveCase& c = GetParam();
    const auto base = Url::parse(c.base);
    // Separate from the check of the result, so a bad base in the table is not mistaken for a
    // failed resolution.
    ASSERT_TRUE(base.has_value());
    const auto resolved = base->resolve(c.reference);
    ASSERT_TRUE(resolved.has_value()) << c.reference;
    EXPECT_EQ(resolved->absoluteString(), c.expected);
}

// Relative paths replace what follows the base's last slash: "../x" against "/b/c/d;p" starts from
// "/b/c/", goes up to "/b/" and gives "/b/x". Steps above the root are dropped, so four of them
// still give "/g". A reference with just a query keeps the base's path, and one with just a
// fragment keeps path and query.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlResolve,
    ::testing::Values(ResolveCase{"file:///var/app/www/error.html", "?error=ERROR:%20Start%20Page",
                                  "file:///var/app/www/error.html?error=ERROR:%20Start%20Page"},
                      ResolveCase{"file:///var/app/www/index.html", "?level=1#top",
                                  "file:///var/app/www/index.html?level=1#top"},
                      ResolveCase{"http://localhost:8080/a/b.html?old#f", "#top",
                                  "http://localhost:8080/a/b.html?old#top"},
                      ResolveCase{"http://a/b/c/d;p?q", "../x", "http://a/b/x"},
                      ResolveCase{"http://a/b/c/d;p?q", "../../../../g", "http://a/g"},
                      ResolveCase{"http://a/b/c/d;p?q", "./g/", "http://a/b/c/g/"},
                      ResolveCase{"http://a/b/c/d;p?q", "/g", "http://a/g"},
                      ResolveCase{"http://a/b/c/d;p?q", "//other/g", "http://other/g"},
                      ResolveCase{"http://a/b/c/d;p?q", "https://x/y", "https://x/y"},
                      ResolveCase{"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
                      ResolveCase{"http://[::1]:8080/a/b", "c", "http://[::1]:8080/a/c"},
                      ResolveCase{"http://127.0.0.1:8080/a/b", "c", "http://127.0.0.1:8080/a/c"}));

TEST(Url, ResolveNeedsAnAbsoluteBaseAndAValidReference) {
    // "a/b" parses as a relative reference but has no scheme to hand on, so nothing can be
    // resolved against it.
    EXPECT_FALSE(Url::parse("a/b")->resolve("c").has_value());
    // The reference is read by the strict rules: its space is refused, not encoded.
    EXPECT_FALSE(Url::parse("http://a/b")->resolve("c d").has_value());
}

TEST(Url, PercentEncodesOutsideThePathSet) {
    EXPECT_EQ(Url::percentEncodePath("ERROR: Start Page at 'www/index.html' was not found."),
              "ERROR:%20Start%20Page%20at%20'www/index.html'%20was%20not%20found.");
    // Everything here may stand in a path as it is, including the slash, so a whole path can be
    // passed in one call.
    EXPECT_EQ(Url::percentEncodePath("a-z_A.Z~0!$&()*+,;=:@/"), "a-z_A.Z~0!$&()*+,;=:@/");
    // The percent sign is encoded too, so the input has to be a plain path; an escape already in
    // it would be encoded a second time.
    EXPECT_EQ(Url::percentEncodePath("?#%[]\"<>\\^`{|} "),
              "%3F%23%25%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D%20");
    EXPECT_EQ(Url::percentEncodePath("caf\xC3\xA9"), "caf%C3%A9");
    // The length is given because the text starts with NUL. Small values keep their leading zero,
    // as in %0A.
    EXPECT_EQ(Url::percentEncodePath(std::string("\0\n\x7f", 3)), "%00%0A%7F");
    EXPECT_EQ(Url::percentEncodePath(""), "");
}

TEST(Url, FileUrlRoundTripsItsPath) {
    // "?", "#" and "%" are legal in file names and would change the meaning of the address if left
    // bare. "//double" must come back as a path and not lose its first part to the host.
    for (const std::string path :
         {"/var/app/www/index.html", "/a b/c?d#e%f.html", "/caf\xC3\xA9/x", "/", "//double"}) {
        const Url url = Url::fileUrl(path);
        EXPECT_TRUE(url.isFileUrl());
        EXPECT_EQ(url.filePath(), path == "/" ? "/" : path) << url.absoluteString();
    }
    EXPECT_EQ(Url::fileUrl("/var/my page.html").absoluteString(), "file:///var/my%20page.html");
    // A trailing slash does not survive, in line with path().
    EXPECT_EQ(Url::fileUrl("/a/dir/").filePath(), "/a/dir");
}

TEST(Url, FileUrlOfARelativePathStartsAtTheCurrentDirectory) {
    const auto path = Url::fileUrl("x.html").filePath();
    // The path depends on the folder the tests run in, so only its start and end are checked.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->front(), '/');
    EXPECT_TRUE(path->ends_with("/x.html"));
}

TEST(Url, FilePathOnlyForFileUrlsNamingAFile) {
    // The scheme is matched without regard to case even though it is stored as written.
    EXPECT_EQ(Url::parse("FILE:///tmp/x")->filePath(), "/tmp/x");
    EXPECT_EQ(Url::parse("http://h/tmp/x")->filePath(), nullopt);
    // An empty path and a relative one name no file, so neither gives a result.
    EXPECT_EQ(Url::parse("file:")->filePath(), nullopt);
    EXPECT_EQ(Url::parse("file:rel/x")->filePath(), nullopt);
    // The decoded NUL would end the name in a C file call, which would then open /etc/passwd and
    // not the name as a whole.
    EXPECT_EQ(Url::parse("file:///etc/passwd%00.png")->filePath(), nullopt);
}

TEST(Url, SameOriginComparesSchemeHostAndEffectivePort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } kCases[] = {
        {"http://localhost:5173/index.html", "HTTP://LocalHost:5173/other?x", true},
        {"http://example.com/", "http://example.com:80/a", true},
        {"https://example.com/", "https://example.com:443/", true},
        {"http://example.com/", "https://example.com/", false},
        {"http://localhost:5173/", "http://localhost:8080/", false},
        {"http://localhost:5173/", "http://127.0.0.1:5173/", false},
        {"file:///a/b", "file:///a/b", false},
    };
    for (const auto& row : kCases) {
        auto a = Url::parse(row.a);
        auto b = Url::parse(row.b);
        ASSERT_TRUE(a && b) << row.a << " " << row.b;
        // Asked in both directions, because the answer must not depend on which URL is the
        // receiver.
        EXPECT_EQ(a->isSameOrigin(*b), row.same) << row.a << " vs " << row.b;
        EXPECT_EQ(b->isSameOrigin(*a), row.same) << row.b << " vs " << row.a;
    }
}

}  // namespace
}  // namespace marlet
