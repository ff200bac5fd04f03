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
#include "platform/sim/sim_page.h"
#include "platform/url_request.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

class SimView;

// A web view engine without a page: it records every load and every evaluated statement, and
// a test decides what each statement answers. As on the device, an evaluation's completion
// runs in a later turn of the main loop. Registered as the engine class "SimWebViewEngine".
class SimWebViewEngine final : public MLTPlugin, public MLTWebViewEngineProtocol {
  public:
    using Answer = SimPage::Answer;
    using Responder = SimPage::Responder;
    using HtmlLoad = SimPage::HtmlLoad;

    // initWithFrame: the engine is its own plugin engine.
    static std::shared_ptr<SimWebViewEngine> initWithFrame(const Platform& platform,
                                                           const Rect& frame);
    SimWebViewEngine(const Platform& platform, const Rect& frame);

    std::optional<NavigationId> loadRequest(const UrlRequest& request) override;
    std::optional<NavigationId> loadHTMLString(const std::string& string,
                                               const std::optional<Url>& baseURL) override;
    void evaluateJavaScript(const std::string& javaScriptString,
                            EvaluationCompletion completionHandler) override;
    // Records each statement as the page receives it; one completion, with the last answer.
    void evaluateJavaScriptStatements(const MLTStatementList& statements,
                                      EvaluationCompletion completionHandler) override;
    std::optional<Url> URL() const override { return page_.url(); }
    bool canLoadRequest(const UrlRequest& request) const override;
    void updateWithInfo(const Info& info) override { updates_.push_back(info); }
    std::shared_ptr<View> engineWebView() const override;

    // Answers come first from the queued answers, one per statement, then from the responder;
    // with neither, a statement has no value (as a statement without a result in the page).
    void setResponder(Responder responder) { page_.setResponder(std::move(responder)); }
    void queueAnswer(Answer answer) { page_.queueAnswer(std::move(answer)); }
    void setCanLoadRequests(bool can) { canLoadRequests_ = can; }

    // A new page starts loading: posts the reset notification from the web view.
    void startPageLoad();
    // The page has loaded: posts the page-did-load notification from the web view.
    void finishPageLoad();

    const std::vector<UrlRequest>& loadedRequests() const { return page_.loadedRequests(); }
    const std::vector<HtmlLoad>& loadedHTMLStrings() const { return page_.loadedHTMLStrings(); }
    const std::vector<std::string>& evaluatedScripts() const { return page_.evaluatedScripts(); }
    const std::vector<Info>& updates() const { return updates_; }
    // Statements handed over on a thread other than the main thread: a fault of the caller.
    std::size_t offMainThreadEvaluations() const { return offMainThreadEvaluations_; }
    void clearRecords();

  private:
    SimPage page_;
    std::shared_ptr<SimView> webView_;
    bool canLoadRequests_ = true;
    std::vector<Info> updates_;
    std::atomic<std::size_t> offMainThreadEvaluations_ = 0;
};

}  // namespace marlet
