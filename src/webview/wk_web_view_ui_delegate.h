#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/web_view_delegates.h"

namespace marlet {

class AlertPresenter;

// Shows the page's alert, confirm and prompt as native alerts titled with the application's
// name, and gives the button pressed back to the page.
class MLTWKWebViewUIDelegate final : public WebViewUIDelegate {
  public:
    // initWithTitle:
    MLTWKWebViewUIDelegate(AlertPresenter& alerts, std::string title)
        : alerts_(alerts), title_(std::move(title)) {}

    // "OK".
    void webViewRunJavaScriptAlertPanelWithMessage(WebView& webView, const std::string& message,
                                                   std::function<void()> completion) override;
    // "OK" true, "Cancel" false.
    void webViewRunJavaScriptConfirmPanelWithMessage(WebView& webView, const std::string& message,
                                                     std::function<void(bool)> completion) override;
    // A field filled with the default text; "OK" gives its text, "Cancel" none.
    void webViewRunJavaScriptTextInputPanelWithPrompt(
        WebView& webView, const std::string& prompt, const std::optional<std::string>& defaultText,
        std::function<void(std::optional<std::string>)> completion) override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

  private:
    AlertPresenter& alerts_;
    std::string title_;
};

}  // namespace marlet
