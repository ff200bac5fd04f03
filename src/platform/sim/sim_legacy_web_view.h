#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/legacy_web_view.h"
#include "platform/sim/sim_ui_web_view.h"

namespace marlet {

// A legacy web view class with a fixed built-in user agent; counts how often one was made to
// ask it. Keeps the web views it makes, so a test reaches the one an engine made.
class SimLegacyWebView final : public LegacyWebView {
  public:
    static constexpr char kDefaultUserAgent[] =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 12_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
        "like Gecko) Mobile/15E148";

    std::shared_ptr<UIWebView> makeWebView(const Rect& frame,
                                           FileURLPolicy fileURLPolicy) override {
        auto webView = std::make_shared<SimUIWebView>(frame, std::move(fileURLPolicy));
        webViews_.push_back(webView);
        return webView;
    }
    std::string builtInUserAgent() override {
        ++builtInUserAgentRequests_;
        return builtInUserAgent_;
    }
    void registerUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::optional<std::string> registeredUserAgent() const override { return registered_; }

    void setBuiltInUserAgent(std::string userAgent) { builtInUserAgent_ = std::move(userAgent); }
    int builtInUserAgentRequests() const { return builtInUserAgentRequests_; }
    std::shared_ptr<SimUIWebView> last() const {
        return webViews_.empty() ? nullptr : webViews_.back();
    }

  private:
    std::string builtInUserAgent_ = kDefaultUserAgent;
    int builtInUserAgentRequests_ = 0;
    std::optional<std::string> registered_;
    std::vector<std::shared_ptr<SimUIWebView>> webViews_;
};

}  // namespace marlet
