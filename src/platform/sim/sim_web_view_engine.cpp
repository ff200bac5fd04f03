/*
 * Stands in for a web view by handing loads and scripts to a page object that records them.
 * Scripts are evaluated during the call itself, while their completions are posted to the main
 * loop and run later. Page loads are not simulated by the load calls: a test announces their start
 * and finish through separate calls that post notifications.
 */
#include "platform/sim/sim_web_view_engine.h"

#include "bridge/class_registry.h"
#include "bridge/framework_notifications.h"
#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "platform/sim/sim_view.h"

namespace marlet {

MARLET_REGISTER_ENGINE(SimWebViewEngine);

std::shared_ptr<SimWebViewEngine> SimWebViewEngine::initWithFrame(const Platform& platform,
                                                                  const Rect& frame) {
    auto engine = std::make_shared<SimWebViewEngine>(platform, frame);
    // Has to follow construction, since no shared pointer to the engine exists inside its
    // constructor.
    engine->setWebViewEngine(engine);
    return engine;
}

SimWebViewEngine::SimWebViewEngine(const Platform& platform, const Rect& frame)
    : MLTPlugin(platform, {}), webView_(std::make_shared<SimView>(frame)) {}

std::optional<NavigationId> SimWebViewEngine::loadRequest(const UrlRequest& request) {
    return page_.load(request);
}

std::optional<NavigationId> SimWebViewEngine::loadHTMLString(const std::string& string,
                                                             const std::optional<Url>& baseURL) {
    return page_.loadHTML(string, baseURL);
}

void SimWebViewEngine::evaluateJavaScript(const std::string& javaScriptString,
                                          EvaluationCompletion completionHandler) {
    MainLoop& loop = platform().mainLoop;
    if (!loop.isMainThread()) {
        // The script is neither recorded nor answered, and its completion is dropped uncalled;
        // only this counter shows the call.
        ++offMainThreadEvaluations_;
        return;
    }
    Answer answer = page_.evaluate(javaScriptString);
    if (completionHandler) {
        // The answer is settled before posting, so responses queued afterwards cannot alter it.
        loop.post([completion = std::move(completionHandler), answer = std::move(answer)] {
            completion(answer.result, answer.error);
        });
    }
}

void SimWebViewEngine::evaluateJavaScriptStatements(const MLTStatementList& statements,
                                                    EvaluationCompletion completionHandler) {
    MainLoop& loop = platform().mainLoop;
    if (!loop.isMainThread()) {
        // Counts statements, not calls: a batch of three adds 3, an empty one adds 0.
        offMainThreadEvaluations_ += statements.size();
        return;
    }
    Answer answer = page_.evaluate(statements);
    if (completionHandler) {
        loop.post([completion = std::move(completionHandler), answer = std::move(answer)] {
            completion(answer.result, answer.error);
        });
    }
}

bool SimWebViewEngine::canLoadRequest(const UrlRequest& /*request*/) const {
    return canLoadRequests_;
}

std::shared_ptr<View> SimWebViewEngine::engineWebView() const {
    return webView_;
}

void SimWebViewEngine::startPageLoad() {
    // The sender is the view, not the engine.
    platform().notificationCenter.post(MLTPluginResetNotification, webView_.get());
}

void SimWebViewEngine::finishPageLoad() {
    platform().notificationCenter.post(MLTPageDidLoadNotification, webView_.get());
}

// The off-main-thread count and the canLoadRequests_ setting survive this.
void SimWebViewEngine::clearRecords() {
    page_.clearRecords();
    updates_.clear();
}

}  // namespace marlet
