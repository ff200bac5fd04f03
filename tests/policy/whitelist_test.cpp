/*
 * Covers the whitelist from its smallest step to its whole decision. Text entries become patterns
 * whose host and path are compared through generated expressions; a URL is then allowed only if
 * its scheme is permitted and a pattern matches. One table pins the generated expressions, a
 * larger one the decisions for entry and URL pairs. The remaining tests look at what the tables
 * can't show: the stored state, the log lines, the error text and patterns built directly from
 * their components.
 */
#include "policy/whitelist.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/url.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Entries = std::vector<std::string>;

// Unparsable test data is reported as a failure with its text, after which the test goes on with
// an empty URL instead of dereferencing nothing.
Url url(const std::string& text) {
    const auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*Url::parse(""));
}

// An entry component, whether its "*" counts as a wildcard, and the exact expression expected for
// it.
struct RegexCase {
    std::string pattern;
    bool wildcards;
    std::string regex;
};

// Picked up by GoogleTest to name the failing row; it has to live in the namespace of RegexCase.
void PrintTo(const RegexCase& c, std::ostream* out) {
    *out << '"' << c.pattern << '"' << (c.wildcards ? " with wildcards" : "");
}

class RegexFromPattern : public ::testing::TestWithParam<RegexCase> {};

TEST_P(RegexFromPattern, EscapesAndAnchors) {
    EXPECT_EQ(MLTWhitelistPattern::regexFromPattern(GetParam().pattern, GetParam().wildcards),
              GetParam().regex);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegexFromPattern,
    ::testing::Values(RegexCase{"example.com", false, R"(example\.com$)"}, RegexCase{"", true, "$"},
                      RegexCase{"*?+[(){}^$|\\./", false, R"(\*\?\+\[\(\)\{\}\^\$\|\\\.\/$)"},
                      RegexCase{"/a/*", false, R"(\/a\/\*$)"},
                      RegexCase{"/a/*", true, R"(\/a(\/.*)?$)"},
                      RegexCase{"/*/b", true, R"(\/.*\/b$)"}, RegexCase{"*", true, ".*$"},
                      // A literal backslash before a wildcard stays a literal backslash.
                      RegexCase{"\\*", true, R"(\\.*$)"},
                      // Characters outside the set are not special and stay as they are.
                      RegexCase{"a-b]#%20", false, "a-b]#%20$"}));

// A complete entry list, one URL and the verdict. Entry order can matter, as the rows with "*" in
// different places check.
struct AllowCase {
    Entries entries;
    std::string url;
    bool allowed;
};

void PrintTo(const AllowCase& c, std::ostream* out) {
    *out << "[";
    for (const auto& e : c.entries) {
        *out << '"' << e << "\" ";
    }
    *out << "] " << c.url << (c.allowed ? " allowed" : " refused");
}

class WhitelistAllows : public ::testing::TestWithParam<AllowCase> {};

TEST_P(WhitelistAllows, DecidesAsTheEntriesSay) {
    // The list is built anew for each row, and the false argument keeps expected refusals out of
    // the log.
    const MLTWhitelist list(GetParam().entries);
    EXPECT_EQ(list.URLIsAllowedLogFailure(url(GetParam().url), false), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhitelistAllows,
    ::testing::Values(
        // An empty list allows nothing, network schemes included.
        AllowCase{{}, "http://example.com/", false}, AllowCase{{}, "https://example.com/", false},
        AllowCase{{}, "ftp://example.com/", false}, AllowCase{{}, "ftps://example.com/", false},
        AllowCase{{}, "tel:123", false},
        // "*" anywhere in the list opens it for good.
        AllowCase{{"http://a.com", "*", "tel:*"}, "mailto:x@y.z", true},
        AllowCase{{"*", "http://a.com"}, "gopher://b.com/x", true},
        // Scheme and host ignore case, the trailing "/*" is no restriction.
        AllowCase{{"http://example.com/*"}, "http://EXAMPLE.com/a/b", true},
        AllowCase{{"http://example.com/*"}, "HTTP://example.com", true},
        AllowCase{{"http://example.com/*"}, "https://example.com/", false},
        AllowCase{{"http://example.com/*"}, "http://example.com.evil.net/", false},
        // Subdomain wildcard: the domain itself and any depth below it, nothing else.
        AllowCase{{"*.example.com"}, "https://example.com", true},
        AllowCase{{"*.example.com"}, "http://a.b.example.com/x", true},
        AllowCase{{"*.example.com"}, "http://A-1.Example.COM/x", true},
        AllowCase{{"*.example.com"}, "http://badexample.com", false},
        AllowCase{{"*.example.com"}, "ftp://example.com", false},
        AllowCase{{"*.example.com"}, "http://example.com.evil.net", false},
        // Path prefix: the bare prefix and below it, case-sensitive, whole segments only.
        AllowCase{{"https://example.com/app/*"}, "https://example.com/app", true},
        AllowCase{{"https://example.com/app/*"}, "https://example.com/app/", true},
        AllowCase{{"https://example.com/app/*"}, "https://example.com/app/x/y", true},
        AllowCase{{"https://example.com/app/*"}, "https://example.com/application", false},
        AllowCase{{"https://example.com/app/*"}, "https://example.com/App/x", false},
        AllowCase{{"https://example.com/app/*"}, "https://example.com", false},
        AllowCase{{"https://x.com/a/*/c"}, "https://x.com/a/b/b/c", true},
        // The path is compared decoded.
        AllowCase{{"https://x.com/a b/*"}, "https://x.com/a%20b/c", true},
        AllowCase{{"https://x.com/a%20b/*"}, "https://x.com/a%20b/c", false},
        AllowCase{{"https://x.com/a/*"}, "https://x.com/a%2Fb", true},
        // An explicit port must be written in the URL.
        AllowCase{{"https://example.com:8080/*"}, "https://example.com/", false},
        AllowCase{{"https://example.com:8080/*"}, "https://example.com:8080/", true},
        AllowCase{{"http://example.com:80"}, "http://example.com/", false},
        AllowCase{{"example.com:8080"}, "https://example.com:8080/x", true},
        AllowCase{{"http://x.com:99999999999999"}, "http://x.com:65535/", false},
        // file and content without a host cover every URL of their scheme.
        AllowCase{{"file://"}, "file:///var/app/www/index.html", true},
        AllowCase{{"file://"}, "file://server/share", true},
        AllowCase{{"content:"}, "content://media/external/1", true},
        AllowCase{{"file://"}, "content://media/external/1", false},
        AllowCase{{"tel:*"}, "tel:+15551234", true}, AllowCase{{"tel:*"}, "sms:+15551234", false},
        // A scheme wildcard permits every scheme, with or without a host.
        AllowCase{{"*://*/*"}, "gopher://example.com/x", true},
        AllowCase{{"*://*/*"}, "mailto:a@b.c", true},
        // No scheme, host, port or path: every http and https URL, nothing else.
        AllowCase{{""}, "https://any.where/at/all", true},
        AllowCase{{""}, "ftp://any.where/", false}, AllowCase{{""}, "tel:1", false},
        // Custom schemes are looked up in lower case but stored as written.
        AllowCase{{"myapp://*"}, "MyApp://x", true}, AllowCase{{"MyApp://*"}, "MyApp://x", false},
        AllowCase{{"MyApp://*"}, "myapp://x", false},
        // A host that the URL lacks cannot match.
        AllowCase{{"https://example.com"}, "https:///path", false},
        AllowCase{{"https://*/*"}, "https:///path", true},
        // Relative references have no scheme to permit.
        AllowCase{{"*://*/*"}, "//example.com/x", true}, AllowCase{{""}, "//example.com/x", false},
        AllowCase{{""}, "index.html", false},
        // Text the entry grammar does not take is ignored: "a*" ends the host at "a".
        AllowCase{{"http://a*.example.com"}, "http://a/", true},
        AllowCase{{"http://a*.example.com"}, "http://ab.example.com/", false},
        AllowCase{{"http:example.com"}, "http://example.com/", true},
        // Only the grammar's prefix counts: where none fits, nothing restricts http and https.
        AllowCase{{"://"}, "https://any.example/", true},
        // A leading space makes " https" the host, which no URL has.
        AllowCase{{" https://good.example"}, "https://good.example/", false},
        AllowCase{{"1http://x.example"}, "https://1http/", true},
        AllowCase{{"1http://x.example"}, "https://x.example/", false},
        AllowCase{{"http://:8080/x"}, "http://any.example:8080/x", true},
        AllowCase{{"http://:8080/x"}, "http://any.example/x", false},
        // Network URLs are also tested under the stand-in scheme.
        AllowCase{{"mlt-default-scheme://example.com/a/*"}, "https://example.com/a/b", true},
        AllowCase{{"mlt-default-scheme://example.com/a/*"}, "ftp://example.com/a", true},
        AllowCase{{"mlt-default-scheme://example.com/a/*"}, "https://example.com/b", false},
        AllowCase{{"mlt-default-scheme://example.com/a/*"}, "gopher://example.com/a", false},
        // The host grammar stops at ':', so this entry restricts only the scheme.
        AllowCase{{"http://::1/*"}, "http://[::1]/x", true},
        AllowCase{{"http://::1/*"}, "https://[::1]/x", false},
        AllowCase{{"http://*/*"}, "http://[::1]:8080/x", true}));

TEST(Whitelist, VeryLongPathsAreMatchedWhole) {
    // The path is 100003 characters long, enough to exhaust the stack of a matcher that recurses
    // for each character.
    const std::string deep = "/a/" + std::string(100000, 'b');
    const MLTWhitelist list({"https://example.com/a/*", "https://example.com/c"});
    EXPECT_TRUE(list.URLIsAllowedLogFailure(url("https://example.com" + deep), false));
    // The path here starts with "/c/a/" while the second entry ends at "/c" without a wildcard. A
    // match on the prefix alone would wrongly allow it.
    EXPECT_FALSE(list.URLIsAllowedLogFailure(url("https://example.com/c" + deep), false));
}

TEST(Whitelist, EntriesWithoutSchemeGiveAnHttpAndAnHttpsPattern) {
    const MLTWhitelist list({"example.com", "tel:*", "file://", "*.example.org/x"});
    ASSERT_TRUE(list.whitelist().has_value());
    EXPECT_EQ(list.whitelist()->size(), 6u);
    ASSERT_TRUE(list.permittedSchemes().has_value());
    // The set comes back sorted, not in entry order, and the http and https of the entries without
    // a scheme are not stored in it.
    EXPECT_THAT(*list.permittedSchemes(), ElementsAre("file", "tel"));
}

TEST(Whitelist, SchemeWildcardDropsTheSchemeSetButKeepsThePatterns) {
    const MLTWhitelist list({"tel:*", "*://example.com/*"});
    EXPECT_FALSE(list.permittedSchemes().has_value());
    ASSERT_TRUE(list.whitelist().has_value());
    EXPECT_TRUE(list.schemeIsAllowed("anything"));
    EXPECT_FALSE(list.URLIsAllowedLogFailure(url("gopher://other.com/"), false));
}

TEST(Whitelist, NetworkSchemesAreAlwaysPermittedAndComparedExactly) {
    const MLTWhitelist list({"MyApp://x"});
    // Stored exactly as the entry spells it, capitals included.
    EXPECT_THAT(*list.permittedSchemes(), ElementsAre("MyApp"));
    for (const char* scheme : {"http", "https", "ftp", "ftps", "MyApp"}) {
        EXPECT_TRUE(list.schemeIsAllowed(scheme)) << scheme;
    }
    // This method does not fold case; that is left to the URL check, which looks schemes up in
    // lower case. An entry written "MyApp" is therefore found here only under that same spelling.
    for (const char* scheme : {"HTTP", "myapp", "", "sftp"}) {
        EXPECT_FALSE(list.schemeIsAllowed(scheme)) << scheme;
    }
}

TEST(Whitelist, UnlimitedEntryLogsOnceAndIgnoresLaterEntries) {
    testing::LogCapture log;
    MLTWhitelist list({"http://a.com", "*", "*", "tel:*"});
    // The second "*" adds no line, since the list is already open when it is read.
    EXPECT_THAT(log.lines(), ElementsAre("Unlimited access to network resources"));
    // No value means unrestricted. This is the opposite of a list that is present but empty, which
    // allows nothing.
    EXPECT_FALSE(list.whitelist().has_value());
    EXPECT_FALSE(list.permittedSchemes().has_value());
    // Adding an entry later must not bring the pattern list back, as that would narrow a list
    // already declared unlimited.
    list.addWhiteListEntry("http://b.com");
    EXPECT_FALSE(list.whitelist().has_value());
    // Goes through the logging variant: the line count checked next shows that an allowed URL adds
    // nothing.
    EXPECT_TRUE(list.URLIsAllowed(url("x-anything:")));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Whitelist, LogsRefusalsOnlyWhenAsked) {
    const MLTWhitelist list({"https://good.example/*"});
    testing::LogCapture log;
    // Logging is on for this call, but an allowed URL has nothing to report.
    EXPECT_TRUE(list.URLIsAllowed(url("https://good.example/x")));
    // One URL fails on its host and the next on its scheme, so both ways of refusing are shown to
    // stay silent when logging is off.
    EXPECT_FALSE(list.URLIsAllowedLogFailure(url("https://bad.example/x"), false));
    EXPECT_FALSE(list.URLIsAllowedLogFailure(url("gopher://good.example/x"), false));
    EXPECT_THAT(log.lines(), IsEmpty());

    // Refused by scheme and refused by pattern both log the one line.
    EXPECT_FALSE(list.URLIsAllowed(url("http://bad.example/x")));
    EXPECT_FALSE(list.URLIsAllowed(url("gopher://good.example/x")));
    EXPECT_THAT(log.lines(),
                ElementsAre("ERROR whitelist rejection: url='http://bad.example/x'",
                            "ERROR whitelist rejection: url='gopher://good.example/x'"));
}

TEST(Whitelist, ErrorStringFillsTheFormat) {
    MLTWhitelist list({});
    EXPECT_EQ(list.errorStringForURL(url("http://bad.example/x")),
              "ERROR whitelist rejection: url='http://bad.example/x'");
    // Only the "{}" is replaced by the URL. Doubled braces come out unchanged, where fmt's own
    // formatting would reduce them to single ones.
    list.setWhitelistRejectionFormatString("blocked {} (see {{config}})");
    EXPECT_EQ(list.errorStringForURL(url("http://b/")), "blocked http://b/ (see {{config}})");
    // A text without a placeholder is valid and returned as it is; the URL is then simply not
    // mentioned.
    list.setWhitelistRejectionFormatString("blocked");
    EXPECT_EQ(list.errorStringForURL(url("http://b/")), "blocked");
}

TEST(Whitelist, IsIPv4Address) {
    // An octet may be a number from 0 to 255 or a single "*", and leading zeros are accepted.
    for (const char* text : {"0.0.0.0", "255.255.255.255", "10.*.0.1", "*.*.*.*", "010.1.1.1"}) {
        EXPECT_TRUE(MLTWhitelist::isIPv4Address(text)) << text;
    }
    // There must be exactly four non-empty parts with nothing around them: a trailing dot, a
    // trailing space or a sign is enough to fail. "99999999999" does not fit a 32-bit integer and
    // must come out as false, not as a wrapped value or an exception, and "**" is not a wildcard.
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.", "a.b.c.d",
                             "-1.2.3.4", "1.2.3.4 ", "99999999999.1.1.1", "1.2.3.**"}) {
        EXPECT_FALSE(MLTWhitelist::isIPv4Address(text)) << text;
    }
}

TEST(WhitelistPattern, ComponentsGivenDirectly) {
    const MLTWhitelistPattern any(std::nullopt, "*", "*", "/*");
    EXPECT_TRUE(any.matches(url("gopher://h:1/x")));
    EXPECT_TRUE(any.matches(url("relative/path")));

    // Components left as nullopt are not checked, so only the scheme decides. Case is ignored, a
    // URL without a scheme fails, and "httpsx" shows that the whole scheme has to match, not just
    // its beginning.
    const MLTWhitelistPattern scheme("https", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(scheme.matches(url("HTTPS://h")));
    EXPECT_FALSE(scheme.matches(url("//h/x")));
    EXPECT_FALSE(scheme.matches(url("httpsx://h")));

    // 443 is the usual https port, but a pattern looks only at a port written in the URL and
    // derives none from the scheme, so the second URL fails.
    const MLTWhitelistPattern port(std::nullopt, std::nullopt, "443", std::nullopt);
    EXPECT_TRUE(port.matches(url("https://h:443/")));
    EXPECT_FALSE(port.matches(url("https://h/")));
}

}  // namespace
}  // namespace marlet
