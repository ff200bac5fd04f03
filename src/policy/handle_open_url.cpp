/*
 * Passes URLs given to the application on to the page as a script call. Two notifications drive it
 * and may come in either order: one brings a URL, the other says that a page has loaded. Whichever
 * completes the pair triggers the delivery, and since the loaded flag is never cleared, later URLs
 * go out at once.
 */
#include "policy/handle_open_url.h"

#include <fmt/format.h>

#include "bridge/class_registry.h"
#include "bridge/framework_notifications.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "shell/view_controller.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

MARLET_REGISTER_PLUGIN(MLTHandleOpenURL);

void MLTHandleOpenURL::pluginInitialize() {
    NotificationCenter& center = platform().notificationCenter;
    observers_.push_back(center.addObserver(
        MLTPluginHandleOpenURLNotification, nullptr,
        [this](const Notification& notification) { applicationLaunchedWithUrl(notification); }));
    observers_.push_back(center.addObserver(
        MLTPageDidLoadNotification, nullptr,
        [this](const Notification& notification) { applicationPageDidLoad(notification); }));
}

void MLTHandleOpenURL::applicationLaunchedWithUrl(const Notification& notification) {
    const std::string* text = notification.userInfo ? notification.userInfo->string() : nullptr;
    std::optional<Url> url = text ? Url::parse(*text) : std::nullopt;
    if (!url) {
        return;
    }
    // A newer URL replaces one still waiting; a notification without a parsable URL has already
    // returned and leaves the waiting one in place.
    url_ = std::move(url);
    if (pageLoaded_) {
        deliverWaitingUrl();
    }
}

void MLTHandleOpenURL::applicationPageDidLoad(const Notification& /*notification*/) {
    pageLoaded_ = true;
    if (url_) {
        deliverWaitingUrl();
    }
}

void MLTHandleOpenURL::deliverWaitingUrl() {
    // The member is emptied before the hand-over, so the next page load finds nothing waiting and
    // does not deliver the same URL twice.
    const Url url = std::move(*url_);
    url_.reset();
    processOpenUrl(url, true);
}

void MLTHandleOpenURL::processOpenUrl(const Url& url, bool /*pageLoaded*/) {
    const std::shared_ptr<MLTViewController> controller = viewController();
    const std::shared_ptr<MLTWebViewEngineProtocol> engine =
        controller ? controller->webViewEngine() : nullptr;
    if (!engine) {
        return;
    }
    // As a JSON string the URL is a JavaScript string literal that no character can end early.
    const Result<std::string> literal = writeJson(Value(url.absoluteString()));
    if (!literal) {
        Log::line("Cannot hand the URL to the page: {}", literal.error().message);
        return;
    }
    // Doubled braces come out of the formatter as single ones, and the lone pair takes the literal
    // with its quotes, so the URL app:x yields handleOpenURL("app:x").
    engine->evaluateJavaScript(
        fmt::format("document.addEventListener('deviceready',function(){{if (typeof "
                    "handleOpenURL === 'function') {{ handleOpenURL({});}}}});",
                    *literal),
        {});
}

}  // namespace marlet
