#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/url.h"
#include "foundation/value.h"
#include "platform/url_request.h"
#include "platform/web_view.h"
#include "webview/statement_list.h"

namespace marlet {

class View;

// What the view controller, the command queue and the command delegate need of a web view
// engine. Engines are made by name through the class registry (initWithFrame:) and may also be
// plugins (MLTPlugin).
class MLTWebViewEngineProtocol {
  public:
    // The statement's value, or the error the page raised; called on the main thread, in a
    // later turn than the evaluateJavaScript call.
    using EvaluationCompletion = WebView::JavaScriptCompletion;
    // Keys as in kMLTWebViewEngine* below; a value of the wrong kind is ignored.
    using Info = std::map<std::string, std::any, std::less<>>;

    virtual ~MLTWebViewEngineProtocol() = default;

    virtual std::optional<NavigationId> loadRequest(const UrlRequest& request) = 0;
    virtual std::optional<NavigationId> loadHTMLString(const std::string& string,
                                                       const std::optional<Url>& baseURL) = 0;
    // The completion may be empty.
    virtual void evaluateJavaScript(const std::string& javaScriptString,
                                    EvaluationCompletion completionHandler) = 0;
    // Evaluates the statements in order as one evaluation: one trip to the page for many. An
    // exception in one statement does not keep the later ones from running; the completion gets
    // the value (or the error) of the last one.
    virtual void evaluateJavaScriptStatements(const MLTStatementList& statements,
                                              EvaluationCompletion completionHandler) {
        evaluateJavaScript(statements.text(), std::move(completionHandler));
    }
    // The URL of the page shown.
    virtual std::optional<Url> URL() const = 0;
    virtual bool canLoadRequest(const UrlRequest& request) const = 0;
    virtual void updateWithInfo(const Info& info) = 0;
    virtual std::shared_ptr<View> engineWebView() const = 0;
};

inline constexpr char kMLTWebViewEngineScriptMessageHandlers[] =
    "kMLTWebViewEngineScriptMessageHandlers";
inline constexpr char kMLTWebViewEngineWKNavigationDelegate[] =
    "kMLTWebViewEngineWKNavigationDelegate";
inline constexpr char kMLTWebViewEngineWKUIDelegate[] = "kMLTWebViewEngineWKUIDelegate";
inline constexpr char kMLTWebViewEngineWebViewPreferences[] = "kMLTWebViewEngineWebViewPreferences";
inline constexpr char kMLTWebViewEngineUIWebViewDelegate[] = "kMLTWebViewEngineUIWebViewDelegate";

}  // namespace marlet
