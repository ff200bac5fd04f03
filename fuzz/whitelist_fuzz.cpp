// Builds a whitelist from arbitrary entries and tests URLs against it. Input: lines; every
// line is an entry, and every line that parses as a URL is also tested. The combined index
// must decide exactly as the patterns do one by one, and every component expression must
// compile.
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/url.h"
#include "policy/pattern_index.h"
#include "policy/whitelist.h"
#include "policy/whitelist_pattern.h"

namespace {

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        result.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool compiles(const std::string& expression) {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    return re2::RE2(expression, options).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marlet;
    const std::vector<std::string> entries =
        lines(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& entry : entries) {
        if (!compiles(MLTWhitelistPattern::regexFromPattern(entry, false)) ||
            !compiles(MLTWhitelistPattern::regexFromPattern(entry, true))) {
            __builtin_trap();
        }
        (void)MLTWhitelist::isIPv4Address(entry);
    }

    const MLTWhitelist list(entries);
    const std::optional<PatternIndex> index =
        list.whitelist() ? std::optional(PatternIndex(*list.whitelist())) : std::nullopt;
    for (const std::string& entry : entries) {
        const std::optional<Url> url = Url::parse(entry);
        if (!url) {
            continue;
        }
        const bool allowed = list.URLIsAllowedLogFailure(*url, false);
        if (!list.whitelist()) {
            if (!allowed) {
                __builtin_trap();
            }
            continue;
        }
        const bool anyPattern =
            std::any_of(list.whitelist()->begin(), list.whitelist()->end(),
                        [&](const MLTWhitelistPattern& pattern) { return pattern.matches(*url); });
        const std::optional<bool> indexed = index->anyMatches(*url);
        if (indexed && *indexed != anyPattern) {
            __builtin_trap();
        }
        (void)list.errorStringForURL(*url);
    }
    return 0;
}
