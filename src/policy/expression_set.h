#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace re2 {
class RE2;
}

namespace marlet {

// Many regular expressions matched against one text in a single pass, each anchored at the
// start as the whitelist's components are. Identical expressions share one slot.
class ExpressionSet {
  public:
    explicit ExpressionSet(bool caseSensitive);
    ExpressionSet(ExpressionSet&&) noexcept;
    ExpressionSet& operator=(ExpressionSet&&) noexcept;
    ~ExpressionSet();

    // The slot of the expression, or none when the engine does not take it.
    std::optional<std::size_t> add(const std::string& expression);
    // After the last add; false when the combined expression cannot be built.
    bool compile();

    // For every slot, whether its expression matches the text; none when the engine gave up
    // (its memory budget is spent) and the caller must match one expression at a time.
    std::optional<std::vector<bool>> match(std::string_view text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace marlet
