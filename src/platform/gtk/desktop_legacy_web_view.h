#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/legacy_web_view.h"

namespace marlet {

class AlertPresenter;
class DesktopUIWebView;
class DesktopWebViewFactory;
class MainLoop;
class WebProcessPool;

// The desktop's legacy web view class: its web views (DesktopUIWebView) share one WebKit web
// context of their own, which keeps the page's data in the same folders as the modern web
// views'. Its built-in user agent is WebKitGTK's default; the registered "UserAgent" default
// is kept for the process.
class DesktopLegacyWebView final : public LegacyWebView {
  public:
    DesktopLegacyWebView(MainLoop& mainLoop, AlertPresenter& alerts,
                         DesktopWebViewFactory& webViews);
    ~DesktopLegacyWebView() override;

    std::shared_ptr<UIWebView> makeWebView(const Rect& frame, FileURLPolicy fileURLPolicy) override;
    std::string builtInUserAgent() override;
    void registerUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::optional<std::string> registeredUserAgent() const override { return registered_; }

    // The last web view made that still exists, or none.
    std::shared_ptr<DesktopUIWebView> last() const { return last_.lock(); }

  private:
    MainLoop& mainLoop_;
    AlertPresenter& alerts_;
    DesktopWebViewFactory& webViews_;
    std::shared_ptr<WebProcessPool> processPool_;
    std::optional<std::string> registered_;
    std::weak_ptr<DesktopUIWebView> last_;
};

}  // namespace marlet
