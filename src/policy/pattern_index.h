#pragma once

#include <optional>
#include <vector>

#include "policy/expression_set.h"
#include "policy/whitelist_pattern.h"

namespace marlet {

class Url;

// The patterns of a whitelist with each component's expressions combined, so that testing a
// URL takes one pass per component instead of one match per pattern. Decides exactly as
// trying MLTWhitelistPattern::matches on every pattern would.
class PatternIndex {
  public:
    PatternIndex();
    explicit PatternIndex(const std::vector<MLTWhitelistPattern>& patterns);

    // Whether any pattern matches; none when the index cannot decide (the engine declined
    // the combined expressions) and the patterns must be tried one by one.
    std::optional<bool> anyMatches(const Url& url) const;

  private:
    struct Entry {
        std::optional<std::size_t> scheme;
        std::optional<std::size_t> host;
        std::optional<int> port;
        std::optional<std::size_t> path;
    };

    ExpressionSet schemes_{false};
    ExpressionSet hosts_{false};
    ExpressionSet paths_{true};
    std::vector<Entry> entries_;
    bool usable_ = false;
};

}  // namespace marlet
