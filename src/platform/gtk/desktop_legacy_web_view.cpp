/*
 * Makes legacy web views that share one process pool, created with this object and turned into a
 * web context by the factory for each view. It also reads WebKit's default user agent from a
 * throwaway settings object.
 */
#include "platform/gtk/desktop_legacy_web_view.h"

#include <webkit2/webkit2.h>

#include "platform/gtk/desktop_ui_web_view.h"
#include "platform/gtk/desktop_web_view_factory.h"
#include "platform/web_view_configuration.h"

namespace marlet {

DesktopLegacyWebView::DesktopLegacyWebView(MainLoop& mainLoop, AlertPresenter& alerts,
                                           DesktopWebViewFactory& webViews)
    : mainLoop_(mainLoop),
      alerts_(alerts),
      webViews_(webViews),
      processPool_(std::make_shared<WebProcessPool>()) {}

DesktopLegacyWebView::~DesktopLegacyWebView() = default;

std::shared_ptr<UIWebView> DesktopLegacyWebView::makeWebView(const Rect& frame,
                                                             FileURLPolicy fileURLPolicy) {
    auto webView = std::make_shared<DesktopUIWebView>(mainLoop_, alerts_, *this,
                                                      webViews_.contextFor(processPool_), frame,
                                                      std::move(fileURLPolicy));
    // Held weakly, so the caller's pointer alone decides how long the view lives.
    last_ = webView;
    return webView;
}

std::string DesktopLegacyWebView::builtInUserAgent() {
    // Settings alone carry the default user agent: no web view (and no web process) is needed.
    WebKitSettings* settings = webkit_settings_new();
    // Copied before the unref below, as the returned text belongs to the settings.
    std::string userAgent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return userAgent;
}

}  // namespace marlet
