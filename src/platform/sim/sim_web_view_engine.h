#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/plugin.h"
#include "platform/geometry.h"
#include "platform/url_request.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

class SimView;

// A web view engine without a page: it records every load and every evaluated statement, and
// a test decides what each statement answers. As on the device, an evaluation's completion
// runs in a later turn of the main loop. Registered as the engine class "SimWebViewEngine".
class SimWebViewEngine final : public MLTPlugin, public MLTWebViewEngineProtocol {
  public:
    struct Answer {
        std::optional<Value> result;
        std::optional<std::string> error;
    };
    using Responder = std::function<Answer(const std::string& script)>;
    struct HtmlLoad {
        std::string html;
        std::optional<Url> baseURL;
    };

    // initWithFrame: the engine is its own plugin engine.
    static std::shared_ptr<SimWebViewEngine> initWithFrame(const Platform& platform,
                                                           const Rect& frame);
    SimWebViewEngine(const Platform& platform, const Rect& frame);

    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    void evaluateJavaScript(const std::string& javaScriptString,
                            EvaluationCompletion completionHandler) override;
    std::optional<Url> URL() const override { return url_; }
    bool canLoadRequest(const UrlRequest& request) const override;
    void updateWithInfo(const Info& info) override { updates_.push_back(info); }
    std::shared_ptr<View> engineWebView() const override;

    // Answers come first from the queued answers, one per statement, then from the responder;
    // with neither, a statement has no value (as a statement without a result in the page).
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    void queueAnswer(Answer answer) { answers_.push_back(std::move(answer)); }
    void setCanLoadRequests(bool can) { canLoadRequests_ = can; }

    // A new page starts loading: posts the reset notification from the web view.
    void startPageLoad();
    // The page has loaded: posts the page-did-load notification from the web view.
    void finishPageLoad();

    const std::vector<UrlRequest>& loadedRequests() const { return loadedRequests_; }
    const std::vector<HtmlLoad>& loadedHTMLStrings() const { return loadedHTMLStrings_; }
    const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
    const std::vector<Info>& updates() const { return updates_; }
    // Statements handed over on a thread other than the main thread: a fault of the caller.
    std::size_t offMainThreadEvaluations() const { return offMainThreadEvaluations_; }
    void clearRecords();

  private:
    Answer answerFor(const std::string& script);

    std::shared_ptr<SimView> webView_;
    std::optional<Url> url_;
    NavigationId nextNavigation_ = 1;
    bool canLoadRequests_ = true;
    Responder responder_;
    std::deque<Answer> answers_;
    std::vector<UrlRequest> loadedRequests_;
    std::vector<HtmlLoad> loadedHTMLStrings_;
    std::vector<std::string> evaluatedScripts_;
    std::vector<Info> updates_;
    std::atomic<std::size_t> offMainThreadEvaluations_ = 0;
};

}  // namespace marlet
