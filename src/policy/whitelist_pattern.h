#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace marlet {

class Url;

// One allowed-URL pattern, matched component by component. An absent component matches
// every URL; scheme and host compare without regard to case, the path with regard to it.
// Immutable once built.
class MLTWhitelistPattern {
  public:
    // The expression for one component: every metacharacter escaped, with wildcards "*"
    // becoming ".*" (a trailing "/*" also accepts the bare prefix), anchored at the end.
    static std::string regexFromPattern(std::string_view pattern, bool allowWildcards);

    // "*" (or nothing) leaves a component unrestricted. A host "*.example.com" also matches
    // example.com itself; a port must be decimal digits.
    MLTWhitelistPattern(std::optional<std::string_view> scheme,
                        std::optional<std::string_view> host, std::optional<std::string_view> port,
                        std::optional<std::string_view> path);
    MLTWhitelistPattern(MLTWhitelistPattern&&) noexcept;
    MLTWhitelistPattern& operator=(MLTWhitelistPattern&&) noexcept;
    ~MLTWhitelistPattern();

    bool matches(const Url& url) const;

    // The compiled components; null where the pattern does not restrict that component.
    const re2::RE2* scheme() const { return scheme_.get(); }
    const re2::RE2* host() const { return host_.get(); }
    std::optional<int> port() const { return port_; }
    const re2::RE2* path() const { return path_.get(); }

  private:
    std::unique_ptr<const re2::RE2> scheme_;
    std::unique_ptr<const re2::RE2> host_;
    std::optional<int> port_;
    std::unique_ptr<const re2::RE2> path_;
};

}  // namespace marlet
