/*
 * Turns the page's three kinds of dialog into one call each to the alert presenter and translates
 * the pressed button's index into the answer the page waits for. The page's completion is moved
 * into the button handler, which captures nothing else, so the answer does not depend on this
 * object still existing.
 */
#include "webview/wk_web_view_ui_delegate.h"

#include <cstddef>
#include <utility>

#include "platform/alert_presenter.h"

namespace marlet {

namespace {

// Button titles are keys of the application's string table; without translations (as here)
// the key itself is shown.
constexpr char kOK[] = "OK";
constexpr char kCancel[] = "Cancel";
// The index of "OK" in the button lists below. A list that puts "OK" elsewhere would swap the
// answers of confirm and prompt.
constexpr std::size_t kOKButton = 0;

}  // namespace

void MLTWKWebViewUIDelegate::webViewRunJavaScriptAlertPanelWithMessage(
    WebView& /*webView*/, const std::string& message, std::function<void()> completion) {
    alerts_.presentAlert(
        {title_, message, {kOK}, std::nullopt},
        [completion = std::move(completion)](std::size_t, std::optional<std::string>) {
            // Calling an empty std::function throws, so a missing completion is skipped.
            if (completion) {
                completion();
            }
        });
}

void MLTWKWebViewUIDelegate::webViewRunJavaScriptConfirmPanelWithMessage(
    WebView& /*webView*/, const std::string& message, std::function<void(bool)> completion) {
    alerts_.presentAlert(
        {title_, message, {kOK, kCancel}, std::nullopt},
        [completion = std::move(completion)](std::size_t button, std::optional<std::string>) {
            if (completion) {
                completion(button == kOKButton);
            }
        });
}

void MLTWKWebViewUIDelegate::webViewRunJavaScriptTextInputPanelWithPrompt(
    WebView& /*webView*/, const std::string& prompt, const std::optional<std::string>& defaultText,
    std::function<void(std::optional<std::string>)> completion) {
    alerts_.presentAlert(
        {title_, prompt, {kOK, kCancel}, defaultText.value_or("")},
        [completion = std::move(completion)](std::size_t button, std::optional<std::string> text) {
            if (!completion) {
                return;
            }
            // An "OK" without text still answers with an empty string, because no value at all is
            // how "Cancel" is told apart.
            if (button == kOKButton) {
                completion(std::move(text).value_or(""));
            } else {
                completion(std::nullopt);
            }
        });
}

}  // namespace marlet
