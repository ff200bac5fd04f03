#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "foundation/value.h"
#include "platform/geometry.h"
#include "platform/url_request.h"
#include "platform/web_view_configuration.h"

namespace marlet {

class ScriptMessageHandler;
class View;
class WebViewNavigationDelegate;
class WebViewUIDelegate;

// Identifies one navigation that a load started.
using NavigationId = std::uint64_t;

// The platform's web view. Main thread only. The object is also a View (view()); its page
// content scrolls inside scrollView() where the platform has one.
class WebView {
  public:
    // The statement's value (none for undefined), or the error the page raised; called on the
    // main thread, in a later turn than the evaluateJavaScript call.
    using JavaScriptCompletion =
        std::function<void(std::optional<Value> result, std::optional<std::string> error)>;

    virtual ~WebView() = default;

    virtual View& view() = 0;
    // A View in the ScrollView role, or none when the web view scrolls without one.
    virtual std::shared_ptr<View> scrollView() const = 0;

    // Delegates are held weakly.
    virtual void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) = 0;
    virtual void setUIDelegate(std::weak_ptr<WebViewUIDelegate> delegate) = 0;
    // Opens one more message channel; the web view keeps the handler. A name already taken
    // keeps its first handler.
    virtual void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                         const std::string& name) = 0;

    // Every load is offered to the navigation delegate first.
    virtual std::optional<NavigationId> loadRequest(const UrlRequest& request) = 0;
    virtual std::optional<NavigationId> loadHTMLString(const std::string& string,
                                                       const std::optional<Url>& baseURL) = 0;
    // The completion may be empty.
    virtual void evaluateJavaScript(const std::string& javaScriptString,
                                    JavaScriptCompletion completionHandler) = 0;
    // Reloads the page shown from its URL.
    virtual void reload() = 0;
    virtual std::optional<Url> URL() const = 0;
    // None when the page has no title element (or nothing is loaded); "" for an empty one.
    virtual std::optional<std::string> title() const = 0;

    // Settings; a platform without an equivalent says so where it implements them.
    virtual void setCustomUserAgent(const std::string& userAgent) = 0;
    virtual void setMinimumFontSize(double points) = 0;
    virtual void setAllowsLinkPreview(bool allows) = 0;
    virtual void setAllowsBackForwardNavigationGestures(bool allows) = 0;
    // False: a field that a script focuses raises the keyboard as if the user had tapped it.
    virtual void setKeyboardDisplayRequiresUserAction(bool required) = 0;
};

// Makes the platform's web views.
class WebViewFactory {
  public:
    virtual ~WebViewFactory() = default;

    virtual std::shared_ptr<WebView> makeWebView(const Rect& frame,
                                                 WebViewConfiguration configuration) = 0;
};

}  // namespace marlet
