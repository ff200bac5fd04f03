#pragma once

#include <optional>
#include <string>

namespace marlet {

// The platform's legacy web view class, as far as its user agent goes: what it sends by
// default, and the process-wide "UserAgent" default that every legacy web view made after it
// is registered sends instead.
class LegacyWebView {
  public:
    virtual ~LegacyWebView() = default;

    // Makes a legacy web view with an empty frame and evaluates "navigator.userAgent" in it.
    // Costly: a whole web view.
    virtual std::string builtInUserAgent() = 0;
    // Registers the "UserAgent" default (kept for the process, not persistent).
    virtual void registerUserAgent(const std::string& userAgent) = 0;
    // The registered "UserAgent" default, or none.
    virtual std::optional<std::string> registeredUserAgent() const = 0;
};

}  // namespace marlet
