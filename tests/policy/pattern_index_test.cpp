/*
 * Checks that the combined index gives the same answer as asking a whitelist's patterns one after
 * another. Entry lists are turned into patterns by MLTWhitelist, the index is built from those
 * patterns, and every URL is judged both ways, so no expected results are written down here.
 */
#include "policy/pattern_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/url.h"
#include "policy/whitelist.h"

namespace marlet {
namespace {

// Every entry list against every URL: the combined index must decide as the patterns do one
// by one, including shared expressions, absent components and URLs lacking a component.
TEST(PatternIndex, DecidesAsThePatternsOneByOne) {
    // No list may contain a bare "*": that entry leaves the whitelist without patterns, and
    // whitelist() is dereferenced below.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {""},
        {"http://example.com/*", "*.example.com", "https://example.com/app/*"},
        {"https://example.com:8080/*", "example.com:8080", "file://", "content:", "tel:*"},
        {"*://*/*", "https://x.com/a b/*", "https://x.com/App/*", "http://a*.example.com"},
        {"https://example.com", "https://example.com/", "https://EXAMPLE.com/x/*/y"},
    };
    const std::vector<std::string> urls = {
        "http://example.com",
        "http://EXAMPLE.com/a/b",
        "https://example.com/",
        "https://example.com/app",
        "https://example.com/application",
        "https://a.b.example.com/x",
        "http://badexample.com",
        "ftp://example.com",
        "https://example.com:8080/",
        "https://example.com:80/",
        "file:///var/www/index.html",
        "content://media/1",
        "tel:+123",
        "gopher://x/y",
        "https:///path",
        "//example.com/x",
        "index.html",
        "https://x.com/a%20b/c",
        "https://x.com/app/x",
        "https://x.com/App/x",
        "http://a/",
        "HTTPS://Example.com/x/q/y",
        "mailto:a@b.c",
        "https://example.com/x/q/z",
    };
    for (const auto& entries : lists) {
        const MLTWhitelist list(entries);
        const PatternIndex index(*list.whitelist());
        for (const std::string& text : urls) {
            const Url url = *Url::parse(text);
            // The plain loop is the reference: a URL is allowed as soon as one pattern matches,
            // and an empty list gives false.
            const bool oneByOne = std::any_of(
                list.whitelist()->begin(), list.whitelist()->end(),
                [&url](const MLTWhitelistPattern& pattern) { return pattern.matches(url); });
            // anyMatches returns an optional, so a missing answer fails here too. Even an index
            // built from an empty pattern list has to say false.
            EXPECT_EQ(index.anyMatches(url), std::optional(oneByOne))
                << text << " against " << entries.size() << " entries";
        }
    }
}

TEST(PatternIndex, AnEmptyIndexDecidesNothing) {
    // Only an index that was never given patterns answers nullopt. Callers can thus tell "not
    // built" from "built, and nothing matches".
    EXPECT_EQ(PatternIndex().anyMatches(*Url::parse("http://x/")), std::nullopt);
}

}  // namespace
}  // namespace marlet
