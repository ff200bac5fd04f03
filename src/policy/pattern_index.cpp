#include "policy/pattern_index.h"

#include <re2/re2.h>

#include "foundation/url.h"

namespace marlet {
namespace {

// Adds a pattern's component; false when the component can never match (its expression
// did not compile) or the set does not take it.
bool addComponent(ExpressionSet& set, const re2::RE2* expression, std::optional<std::size_t>& slot,
                  bool& usable) {
    if (expression == nullptr) {
        return true;
    }
    if (!expression->ok()) {
        return false;
    }
    slot = set.add(expression->pattern());
    usable = usable && slot.has_value();
    return slot.has_value();
}

// An absent component restricts nothing; a present one needs its expression to match.
bool passes(const std::optional<std::size_t>& slot, const std::optional<std::vector<bool>>& hits) {
    return !slot || (hits && (*hits)[*slot]);
}

}  // namespace

PatternIndex::PatternIndex() = default;

PatternIndex::PatternIndex(const std::vector<MLTWhitelistPattern>& patterns) {
    usable_ = true;
    for (const MLTWhitelistPattern& pattern : patterns) {
        Entry entry;
        entry.port = pattern.port();
        if (addComponent(schemes_, pattern.scheme(), entry.scheme, usable_) &&
            addComponent(hosts_, pattern.host(), entry.host, usable_) &&
            addComponent(paths_, pattern.path(), entry.path, usable_)) {
            entries_.push_back(entry);
        }
    }
    usable_ = usable_ && schemes_.compile() && hosts_.compile() && paths_.compile();
}

std::optional<bool> PatternIndex::anyMatches(const Url& url) const {
    if (!usable_) {
        return std::nullopt;
    }
    // A URL without a scheme or a host matches no expression of that component.
    std::optional<std::vector<bool>> schemeHits;
    std::optional<std::vector<bool>> hostHits;
    if (url.isAbsolute()) {
        schemeHits = schemes_.match(url.scheme());
        if (!schemeHits) {
            return std::nullopt;
        }
    }
    if (url.host()) {
        hostHits = hosts_.match(*url.host());
        if (!hostHits) {
            return std::nullopt;
        }
    }
    const std::optional<std::vector<bool>> pathHits = paths_.match(url.path());
    if (!pathHits) {
        return std::nullopt;
    }
    for (const Entry& entry : entries_) {
        if (passes(entry.scheme, schemeHits) && passes(entry.host, hostHits) &&
            (!entry.port || url.port() == entry.port) && passes(entry.path, pathHits)) {
            return true;
        }
    }
    return false;
}

}  // namespace marlet
