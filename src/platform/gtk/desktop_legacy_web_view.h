#pragma once

#include <optional>
#include <string>

#include "platform/legacy_web_view.h"

namespace marlet {

// The desktop has one web view class; its built-in user agent is WebKitGTK's default, and the
// registered "UserAgent" default is kept for the process.
class DesktopLegacyWebView final : public LegacyWebView {
  public:
    std::string builtInUserAgent() override;
    void registerUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::optional<std::string> registeredUserAgent() const override { return registered_; }

  private:
    std::optional<std::string> registered_;
};

}  // namespace marlet
