#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_page.h"
#include "platform/sim/sim_view.h"
#include "platform/web_view.h"
#include "platform/web_view_configuration.h"
#include "platform/web_view_delegates.h"

namespace marlet {

class MainLoop;
class SimScrollView;

// A web view without a page. It records what it was made with, every load, evaluation,
// reload and setting; a test plays the page and the web view's engine: it decides what each
// statement answers and fires every delegate call and script message. Its content scrolls in
// a SimScrollView, its only subview at first.
class SimWebView final : public SimView, public WebView {
  public:
    using Answer = SimPage::Answer;
    using Responder = SimPage::Responder;
    using HtmlLoad = SimPage::HtmlLoad;

    SimWebView(MainLoop& mainLoop, const Rect& frame, WebViewConfiguration configuration);

    // WebView.
    View& view() override { return *this; }
    std::shared_ptr<View> scrollView() const override;
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override {
        navigationDelegate_ = std::move(delegate);
    }
    void setUIDelegate(std::weak_ptr<WebViewUIDelegate> delegate) override {
        uiDelegate_ = std::move(delegate);
    }
    void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                 const std::string& name) override;
    // Records the request and shows its URL; the navigation's delegate calls are the test's.
    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    // The answer's completion runs in a later turn of the main loop, as on the device.
    void evaluateJavaScript(const std::string& javaScriptString,
                            JavaScriptCompletion completionHandler) override;
    void reload() override { ++reloads_; }
    std::optional<Url> URL() const override { return page_.url(); }
    std::optional<std::string> title() const override { return title_; }
    void setCustomUserAgent(const std::string& userAgent) override { customUserAgent_ = userAgent; }
    void setMinimumFontSize(double points) override { minimumFontSize_ = points; }
    void setAllowsLinkPreview(bool allows) override { allowsLinkPreview_ = allows; }
    void setAllowsBackForwardNavigationGestures(bool allows) override {
        allowsBackForwardNavigationGestures_ = allows;
    }
    void setKeyboardDisplayRequiresUserAction(bool required) override {
        keyboardDisplayRequiresUserAction_ = required;
    }

    // The page.
    void setURL(std::optional<Url> url) { page_.setURL(std::move(url)); }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    // Answers come first from the queued answers, one per statement, then from the responder;
    // with neither, a statement has no value.
    void setResponder(Responder responder) { page_.setResponder(std::move(responder)); }
    void queueAnswer(Answer answer) { page_.queueAnswer(std::move(answer)); }
    // The page posts a message on a channel: false when no handler has that name (the page's
    // call fails), else the handler has it before this returns. bodyError stands for a body the
    // web view could not convert whole.
    bool postMessage(const std::string& name, Value body,
                     std::optional<std::string> bodyError = std::nullopt);
    // The same on a channel whose messages are answered: the answer reaches reply.
    bool postMessageWithReply(const std::string& name, Value body,
                              ScriptMessageHandlerWithReply::ReplyHandler reply);
    // The page's dialogs: false when there is no UI delegate.
    bool alert(const std::string& message, std::function<void()> completion);
    bool confirm(const std::string& message, std::function<void(bool)> completion);
    bool prompt(const std::string& text, const std::optional<std::string>& defaultText,
                std::function<void(std::optional<std::string>)> completion);

    // The engine's calls to the navigation delegate; false / none without one.
    // The policy given, or none without a delegate. A handler dropped undecided cancels.
    std::optional<NavigationActionPolicy> decidePolicy(const NavigationAction& action);
    bool startProvisionalNavigation();
    bool finishNavigation();
    bool failProvisionalNavigation(const WebError& error);
    bool failNavigation(const WebError& error);
    bool terminateWebContentProcess();

    // Records.
    const WebViewConfiguration& configuration() const { return configuration_; }
    // The handler under a name, or none.
    std::shared_ptr<ScriptMessageHandler> scriptMessageHandler(const std::string& name) const;
    std::shared_ptr<SimScrollView> simScrollView() const { return scrollView_; }
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const {
        return navigationDelegate_.lock();
    }
    std::shared_ptr<WebViewUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    const std::vector<UrlRequest>& loadedRequests() const { return page_.loadedRequests(); }
    const std::vector<HtmlLoad>& loadedHTMLStrings() const { return page_.loadedHTMLStrings(); }
    const std::vector<std::string>& evaluatedScripts() const { return page_.evaluatedScripts(); }
    int reloads() const { return reloads_; }
    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    double minimumFontSize() const { return minimumFontSize_; }
    bool allowsLinkPreview() const { return allowsLinkPreview_; }
    bool allowsBackForwardNavigationGestures() const {
        return allowsBackForwardNavigationGestures_;
    }
    bool keyboardDisplayRequiresUserAction() const { return keyboardDisplayRequiresUserAction_; }

  private:
    SimPage page_;
    MainLoop& mainLoop_;
    WebViewConfiguration configuration_;
    std::map<std::string, std::shared_ptr<ScriptMessageHandler>, std::less<>> handlers_;
    std::map<std::string, std::shared_ptr<ScriptMessageHandlerWithReply>, std::less<>>
        replyHandlers_;
    std::shared_ptr<SimScrollView> scrollView_;
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WebViewUIDelegate> uiDelegate_;
    std::optional<std::string> title_;
    int reloads_ = 0;
    std::optional<std::string> customUserAgent_;
    // The platform's defaults.
    double minimumFontSize_ = 0;
    bool allowsLinkPreview_ = true;
    bool allowsBackForwardNavigationGestures_ = false;
    bool keyboardDisplayRequiresUserAction_ = true;
};

// Makes sim web views and keeps them, so a test reaches the one an engine made.
class SimWebViewFactory final : public WebViewFactory {
  public:
    explicit SimWebViewFactory(MainLoop& mainLoop) : mainLoop_(mainLoop) {}

    std::shared_ptr<WebView> makeWebView(const Rect& frame,
                                         WebViewConfiguration configuration) override;

    // Oldest first.
    const std::vector<std::shared_ptr<SimWebView>>& webViews() const { return webViews_; }
    std::shared_ptr<SimWebView> last() const {
        return webViews_.empty() ? nullptr : webViews_.back();
    }

  private:
    MainLoop& mainLoop_;
    std::vector<std::shared_ptr<SimWebView>> webViews_;
};

}  // namespace marlet
