/*
 * Decides which page loads of the legacy web view go ahead and carries out what follows when one
 * starts, finishes or fails. A request passes through three stages in turn: the command signal,
 * the navigation hooks, then the default policy, and what is still refused is announced as a
 * notification. Finishing and failing both give back the user-agent lock, so the next view
 * controller in the queue can go on. Each callback first locks the weak engine pointer and does
 * nothing once the engine is gone; a load asked about then is refused.
 */
#include "webview/ui_web_view_navigation_delegate.h"

#include "bridge/command_queue.h"
#include "bridge/framework_notifications.h"
#include "bridge/plugin.h"
#include "foundation/log.h"
#include "foundation/notification_center.h"
#include "platform/ui_web_view.h"
#include "shell/view_controller.h"
#include "webview/engine_navigation.h"
#include "webview/user_agent_util.h"

namespace marlet {

namespace {

// The page's signal that commands are queued.
constexpr char kGapScheme[] = "gap";

}  // namespace

bool MLTUIWebViewNavigationDelegate::webViewShouldStartLoadWithRequest(
    UIWebView& /*webView*/, const UrlRequest& request, UIWebViewNavigationType navigationType) {
    auto engine = enginePlugin_.lock();
    if (!engine) {
        return false;
    }
    auto controller = engine->viewController();
    // Such a URL is a signal and not a page, so the answer is false even when there is no
    // controller or queue to run the commands.
    if (request.url.scheme() == kGapScheme) {
        if (auto queue = controller ? controller->commandQueue() : nullptr) {
            queue->fetchCommandsFromJs();
            queue->executePending();
        }
        return false;
    }
    const std::optional<bool> pluginsAllow =
        controller
            ? askNavigationHooks(*controller, request, static_cast<NavigationType>(navigationType))
            : std::nullopt;
    // An empty answer means no hook decided; an explicit false ends here and, unlike the fallback
    // below, posts no open-URL notification.
    if (pluginsAllow) {
        return *pluginsAllow;
    }
    if (defaultResourcePolicyForURL(request.url)) {
        return true;
    }
    engine->platform().notificationCenter.post(MLTPluginHandleOpenURLNotification, nullptr,
                                               Value(request.url.absoluteString()));
    return false;
}

void MLTUIWebViewNavigationDelegate::webViewDidStartLoad(UIWebView& webView) {
    auto engine = enginePlugin_.lock();
    if (!engine) {
        return;
    }
    Log::line("Resetting plugins due to page load.");
    auto controller = engine->viewController();
    if (auto queue = controller ? controller->commandQueue() : nullptr) {
        queue->resetRequestId();
    }
    engine->platform().notificationCenter.post(MLTPluginResetNotification, &webView.view());
}

void MLTUIWebViewNavigationDelegate::webViewDidFinishLoad(UIWebView& webView) {
    auto engine = enginePlugin_.lock();
    if (!engine) {
        return;
    }
    const UrlRequest* request = webView.request();
    Log::line("Finished load of: {}",
              request != nullptr ? request->url.absoluteString() : "(null)");
    // Releasing can run the next waiter's callback at once, so that callback comes before the
    // observers of the page-did-load notification.
    releaseUserAgentLock(*engine);
    // The desktop shows no network activity indicator: there is none to hide.
    engine->platform().notificationCenter.post(MLTPageDidLoadNotification, &webView.view());
}

void MLTUIWebViewNavigationDelegate::webViewDidFailLoadWithError(UIWebView& webView,
                                                                 const WebError& error) {
    auto engine = enginePlugin_.lock();
    if (!engine) {
        return;
    }
    // Comes before the early return below: without an error page the lock still has to be freed,
    // or the waiting callbacks would stay queued.
    releaseUserAgentLock(*engine);
    const std::string message = failedLoadMessage(error);
    Log::line("{}", message);

    auto controller = engine->viewController();
    std::optional<Url> errorURL = controller ? controller->errorURL() : std::nullopt;
    if (!errorURL) {
        return;
    }
    if (auto url = errorPageURL(*errorURL, message, error, "MLTUIWebViewEngine")) {
        Log::line("{}", url->absoluteString());
        // A cancelled load gets as far as logging the error page's URL but leaves the web view on
        // its current page.
        if (error.code != kWebErrorCancelled) {
            webView.loadRequest(UrlRequest(*url));
        }
    }
}

bool MLTUIWebViewNavigationDelegate::defaultResourcePolicyForURL(const Url& url) {
    // The qualification picks the free function; the bare name would find this member and call
    // itself without end.
    return marlet::defaultResourcePolicyForURL(url);
}

void MLTUIWebViewNavigationDelegate::releaseUserAgentLock(const MLTPlugin& engine) {
    if (auto controller = engine.viewController()) {
        // The controller's own token is passed by address and set to 0, so a finish that follows a
        // failure, such as that of the error page, releases nothing unless a new token was stored
        // meanwhile.
        MLTUserAgentUtil::releaseLock(engine.platform(), &controller->userAgentLockToken());
    }
}

}  // namespace marlet
