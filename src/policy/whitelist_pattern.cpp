#include "policy/whitelist_pattern.h"

#include <re2/re2.h>

#include <climits>

#include "foundation/log.h"
#include "foundation/url.h"

namespace marlet {
namespace {

constexpr std::string_view kMetacharacters = "*?+[(){}^$|\\./";
constexpr std::string_view kEscapedWildcard = "\\*";
constexpr std::string_view kAnything = ".*";
constexpr std::string_view kTrailingSubpath = "\\/.*";
constexpr std::string_view kSubdomainPrefix = "*.";

// Entries and URL components are byte strings that need not be valid UTF-8 (a decoded path
// may hold any byte); read as Latin-1 every byte is one character, so every escaped
// expression compiles and every subject can be matched.
std::unique_ptr<const re2::RE2> compile(const std::string& expression, bool caseSensitive) {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);
    options.set_case_sensitive(caseSensitive);
    options.set_log_errors(false);
    auto compiled = std::make_unique<const re2::RE2>(expression, options);
    if (!compiled->ok()) {
        // Only an expression beyond the engine's memory budget gets here; failing closed
        // keeps such an entry from widening the list.
        Log::line("Whitelist pattern too large to compile; it matches no URL.");
    }
    return compiled;
}

// NSString's intValue: a value beyond the integer range saturates, so such a port matches
// no URL (a URL's port is at most 65535).
int portValue(std::string_view digits) {
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

bool matchesFromStart(const re2::RE2& expression, std::string_view text) {
    return expression.ok() &&
           expression.Match(text, 0, text.size(), re2::RE2::ANCHOR_START, nullptr, 0);
}

bool unrestricted(std::optional<std::string_view> component) {
    return !component || *component == "*";
}

}  // namespace

std::string MLTWhitelistPattern::regexFromPattern(std::string_view pattern, bool allowWildcards) {
    std::string regex;
    regex.reserve(pattern.size() * 2 + 8);
    for (char c : pattern) {
        if (kMetacharacters.find(c) != std::string_view::npos) {
            regex.push_back('\\');
        }
        regex.push_back(c);
    }
    if (allowWildcards) {
        // Every '*' was escaped above, so each "\*" is exactly one escaped asterisk.
        for (std::size_t at = regex.find(kEscapedWildcard); at != std::string::npos;
             at = regex.find(kEscapedWildcard, at + kAnything.size())) {
            regex.replace(at, kEscapedWildcard.size(), kAnything);
        }
        if (regex.ends_with(kTrailingSubpath)) {
            regex.resize(regex.size() - kTrailingSubpath.size());
            regex += "(\\/.*)?";
        }
    }
    regex.push_back('$');
    return regex;
}

MLTWhitelistPattern::MLTWhitelistPattern(std::optional<std::string_view> scheme,
                                         std::optional<std::string_view> host,
                                         std::optional<std::string_view> port,
                                         std::optional<std::string_view> path) {
    if (!unrestricted(scheme)) {
        scheme_ = compile(regexFromPattern(*scheme, false), false);
    }
    if (!unrestricted(host)) {
        if (host->starts_with(kSubdomainPrefix)) {
            const std::string domain =
                regexFromPattern(host->substr(kSubdomainPrefix.size()), false);
            host_ = compile("([a-z0-9.-]*\\.)?" + domain, false);
        } else {
            host_ = compile(regexFromPattern(*host, false), false);
        }
    }
    if (!unrestricted(port)) {
        port_ = portValue(*port);
    }
    if (path && *path != "/*") {
        path_ = compile(regexFromPattern(*path, true), true);
    }
}

MLTWhitelistPattern::MLTWhitelistPattern(MLTWhitelistPattern&&) noexcept = default;
MLTWhitelistPattern& MLTWhitelistPattern::operator=(MLTWhitelistPattern&&) noexcept = default;
MLTWhitelistPattern::~MLTWhitelistPattern() = default;

bool MLTWhitelistPattern::matches(const Url& url) const {
    if (scheme_ && (!url.isAbsolute() || !matchesFromStart(*scheme_, url.scheme()))) {
        return false;
    }
    if (host_ && (!url.host() || !matchesFromStart(*host_, *url.host()))) {
        return false;
    }
    if (port_ && url.port() != port_) {
        return false;
    }
    return !path_ || matchesFromStart(*path_, url.path());
}

}  // namespace marlet
