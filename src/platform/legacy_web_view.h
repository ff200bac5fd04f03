#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "platform/geometry.h"

namespace marlet {

class UIWebView;

// The platform's legacy web view class: it makes legacy web views (UIWebView), and knows what
// they send as user agent by default and the process-wide "UserAgent" default that they send
// instead once it is registered.
class LegacyWebView {
  public:
    // Whether a web view may load a file URL at all (the application's own files only).
    using FileURLPolicy = std::function<bool(const Url& fileURL)>;

    virtual ~LegacyWebView() = default;

    // A new legacy web view; file URLs that the policy refuses are never loaded, in any frame.
    virtual std::shared_ptr<UIWebView> makeWebView(const Rect& frame,
                                                   FileURLPolicy fileURLPolicy) = 0;

    // Makes a legacy web view with an empty frame and evaluates "navigator.userAgent" in it.
    // Costly: a whole web view.
    virtual std::string builtInUserAgent() = 0;
    // Registers the "UserAgent" default (kept for the process, not persistent).
    virtual void registerUserAgent(const std::string& userAgent) = 0;
    // The registered "UserAgent" default, or none.
    virtual std::optional<std::string> registeredUserAgent() const = 0;
};

}  // namespace marlet
