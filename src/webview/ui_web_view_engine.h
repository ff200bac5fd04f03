#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bridge/plugin.h"
#include "foundation/preferences.h"
#include "platform/geometry.h"
#include "platform/ui_web_view.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

class MLTUIWebViewDelegate;
class MLTUIWebViewNavigationDelegate;
class RootPolicy;
class UIWebViewDelegate;

// The fallback engine: the platform's legacy web view, which loads the application's file URLs
// directly (no server) and evaluates scripts synchronously. The page signals queued commands
// with navigations to "gap:" URLs, which the navigation delegate turns into fetches; the
// load-tracking delegate in front of it makes one start and one finish or failure per page.
// Registered as the engine class "MLTUIWebViewEngine". Main thread only.
class MLTUIWebViewEngine final : public MLTPlugin, public MLTWebViewEngineProtocol {
  public:
    // Never none.
    static std::shared_ptr<MLTUIWebViewEngine> initWithFrame(const Platform& platform,
                                                             const Rect& frame);
    MLTUIWebViewEngine(const Platform& platform, const Rect& frame);
    ~MLTUIWebViewEngine() override;

    // Puts the load-tracking delegate around the view controller, when it takes the role
    // itself, or around a navigation delegate of the engine's own; then applies the settings.
    void pluginInitialize() override;

    // MLTWebViewEngineProtocol. Loads return no navigation.
    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    // Synchronous: the completion, when given, has the page's answer as a string (never an
    // error) before this returns; for a script that runs past the web view's time limit, once
    // the page has run it.
    void evaluateJavaScript(const std::string& javaScriptString,
                            EvaluationCompletion completionHandler) override;
    std::optional<Url> URL() const override;
    bool canLoadRequest(const UrlRequest& request) const override;
    void updateWithInfo(const Info& info) override;
    std::shared_ptr<View> engineWebView() const override;

    void updateSettings(const Preferences& settings);

    std::shared_ptr<UIWebView> webView() const { return webView_; }
    std::shared_ptr<MLTUIWebViewDelegate> uiWebViewDelegate() const { return uiWebViewDelegate_; }
    std::shared_ptr<MLTUIWebViewNavigationDelegate> navWebViewDelegate() const {
        return navWebViewDelegate_;
    }

  private:
    void trackLoadsFor(std::weak_ptr<UIWebViewDelegate> delegate);

    std::shared_ptr<const RootPolicy> roots_;
    std::shared_ptr<UIWebView> webView_;
    std::shared_ptr<MLTUIWebViewDelegate> uiWebViewDelegate_;
    std::shared_ptr<MLTUIWebViewNavigationDelegate> navWebViewDelegate_;
};

}  // namespace marlet
