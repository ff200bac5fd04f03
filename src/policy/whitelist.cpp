#include "policy/whitelist.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "foundation/log.h"
#include "foundation/url.h"

namespace marlet {
namespace {

// Schemes every restricted list permits; the comparison is exact.
constexpr std::array<std::string_view, 4> kNetworkSchemes = {"http", "https", "ftp", "ftps"};
// Stands in for the network schemes so that entries written for any scheme ("*://host")
// also cover them.
constexpr std::string_view kDefaultScheme = "mlt-default-scheme";
constexpr std::string_view kPlaceholder = "{}";

// scheme://host:port/path, each part optional; whatever follows the longest prefix that
// fits is ignored, so every entry yields a pattern.
const re2::RE2& entryExpression() {
    static const re2::RE2 expression = [] {
        re2::RE2::Options options;
        options.set_encoding(re2::RE2::Options::EncodingLatin1);
        return re2::RE2(R"(^((\*|[A-Za-z-]+):/?/?)?(((\*\.)?[^*/:]+)|\*)?(:(\d+))?(/.*)?)",
                        options);
    }();
    return expression;
}

enum EntryGroup : std::size_t { kScheme = 2, kHost = 3, kPort = 7, kPath = 8, kGroupCount = 9 };

std::optional<std::string_view> group(const std::array<re2::StringPiece, kGroupCount>& groups,
                                      EntryGroup which) {
    const re2::StringPiece& piece = groups[which];
    // RE2 leaves a null pointer in a group that took no part in the match. The view returned
    // points into the entry's text and lasts only as long as that does.
    if (piece.data() == nullptr) {
        return std::nullopt;
    }
    return std::string_view(piece.data(), piece.size());
}

bool isNetworkScheme(std::string_view scheme) {
    return std::find(kNetworkSchemes.begin(), kNetworkSchemes.end(), scheme) !=
           kNetworkSchemes.end();
}

std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool isOctet(std::string_view component) {
    if (component == "*") {
        return true;
    }
    if (component.empty()) {
        return false;
    }
    int value = 0;
    for (char c : component) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Clamping at 256 keeps a long run of digits from overflowing and still fails the test
        // below: "2550" goes 2, 25, 255, 256.
        value = std::min(value * 10 + (c - '0'), 256);
    }
    return value <= 255;
}

}  // namespace

MLTWhitelist::MLTWhitelist(const std::vector<std::string>& array) {
    for (const std::string& entry : array) {
        addEntry(entry);
    }
    // Built once, after all entries; an unrestricted list needs no index, as queries return before
    // consulting it.
    if (whitelist_) {
        index_ = PatternIndex(*whitelist_);
    }
}

void MLTWhitelist::addWhiteListEntry(std::string_view origin) {
    addEntry(origin);
    if (whitelist_) {
        index_ = PatternIndex(*whitelist_);
    }
}

void MLTWhitelist::addEntry(std::string_view origin) {
    if (!whitelist_) {
        return;
    }
    if (origin == "*") {
        Log::line("Unlimited access to network resources");
        whitelist_.reset();
        permittedSchemes_.reset();
        return;
    }
    std::array<re2::StringPiece, kGroupCount> groups;
    // The expression accepts the empty prefix, so every entry matches.
    entryExpression().Match(origin, 0, origin.size(), re2::RE2::ANCHOR_START, groups.data(),
                            static_cast<int>(groups.size()));
    const std::optional<std::string_view> scheme = group(groups, kScheme);
    std::optional<std::string_view> host = group(groups, kHost);
    const std::optional<std::string_view> port = group(groups, kPort);
    const std::optional<std::string_view> path = group(groups, kPath);

    if (!host && (scheme == "file" || scheme == "content")) {
        host = "*";
    }
    if (scheme) {
        whitelist_->emplace_back(scheme, host, port, path);
    } else {
        // An entry without a scheme stands for http and https but not ftp. The scheme set needs no
        // change, since network schemes pass without it.
        whitelist_->emplace_back("http", host, port, path);
        whitelist_->emplace_back("https", host, port, path);
    }
    if (permittedSchemes_ && scheme) {
        if (*scheme == "*") {
            permittedSchemes_.reset();
        } else {
            permittedSchemes_->emplace(*scheme);
        }
    }
}

bool MLTWhitelist::schemeIsAllowed(std::string_view scheme) const {
    if (isNetworkScheme(scheme)) {
        return true;
    }
    return !permittedSchemes_ || permittedSchemes_->contains(scheme);
}

bool MLTWhitelist::URLIsAllowed(const Url& url) const {
    return URLIsAllowedLogFailure(url, true);
}

bool MLTWhitelist::URLIsAllowedLogFailure(const Url& url, bool logFailure) const {
    if (!whitelist_) {
        return true;
    }
    // Lowercased because the scheme comparisons are exact: "HTTPS" must pass as "https".
    const std::string scheme = asciiLowercase(url.scheme());
    if (schemeIsAllowed(scheme)) {
        if (isNetworkScheme(scheme) && allowedAsDefaultScheme(url)) {
            return true;
        }
        if (anyPatternMatches(url)) {
            return true;
        }
    }
    if (logFailure) {
        Log::tell("{}", errorStringForURL(url));
    }
    return false;
}

// The URL's host and path under the stand-in scheme, tested without logging.
bool MLTWhitelist::allowedAsDefaultScheme(const Url& url) const {
    // Without the stand-in scheme permitted the test below refuses at once; skip building it.
    if (!schemeIsAllowed(kDefaultScheme)) {
        return false;
    }
    // The port is left out, and the path is encoded again because it may hold decoded bytes. If
    // the result does not parse, the caller still tries the patterns on the real URL.
    const std::optional<Url> stand = Url::parse(fmt::format(
        "{}://{}{}", kDefaultScheme, url.host().value_or(""), Url::percentEncodePath(url.path())));
    return stand && URLIsAllowedLogFailure(*stand, false);
}

bool MLTWhitelist::anyPatternMatches(const Url& url) const {
    // The index may leave the question open, and then the patterns are tried one by one. The list
    // must be present here, which the caller has checked.
    if (const std::optional<bool> decided = index_.anyMatches(url)) {
        return *decided;
    }
    return std::any_of(whitelist_->begin(), whitelist_->end(),
                       [&url](const MLTWhitelistPattern& pattern) { return pattern.matches(url); });
}

std::string MLTWhitelist::errorStringForURL(const Url& url) const {
    std::string message = rejectionFormat_;
    if (const std::size_t at = message.find(kPlaceholder); at != std::string::npos) {
        message.replace(at, kPlaceholder.size(), url.absoluteString());
    }
    return message;
}

bool MLTWhitelist::isIPv4Address(std::string_view text) {
    std::size_t components = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view component = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // "1.2.3.4." fails here on its fifth component, while "1.2.3" passes here three times and
        // fails the count below.
        if (++components > 4 || !isOctet(component)) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return components == 4;
        }
        start = dot + 1;
    }
}

}  // namespace marlet
