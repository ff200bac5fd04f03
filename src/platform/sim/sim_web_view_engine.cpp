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
    engine->setWebViewEngine(engine);
    return engine;
}

SimWebViewEngine::SimWebViewEngine(const Platform& platform, const Rect& frame)
    : MLTPlugin(platform, {}), webView_(std::make_shared<SimView>(frame)) {}

std::optional<NavigationId> SimWebViewEngine::loadRequest(const UrlRequest& request) {
    loadedRequests_.push_back(request);
    url_ = request.url;
    return nextNavigation_++;
}

std::optional<NavigationId> SimWebViewEngine::loadHTMLString(const std::string& string,
                                                             const std::optional<Url>& baseURL) {
    loadedHTMLStrings_.push_back({string, baseURL});
    url_ = baseURL;
    return nextNavigation_++;
}

void SimWebViewEngine::evaluateJavaScript(const std::string& javaScriptString,
                                          EvaluationCompletion completionHandler) {
    MainLoop& loop = platform().mainLoop;
    if (!loop.isMainThread()) {
        ++offMainThreadEvaluations_;
        return;
    }
    evaluatedScripts_.push_back(javaScriptString);
    Answer answer = answerFor(javaScriptString);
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
    platform().notificationCenter.post(MLTPluginResetNotification, webView_.get());
}

void SimWebViewEngine::finishPageLoad() {
    platform().notificationCenter.post(MLTPageDidLoadNotification, webView_.get());
}

void SimWebViewEngine::clearRecords() {
    loadedRequests_.clear();
    loadedHTMLStrings_.clear();
    evaluatedScripts_.clear();
    updates_.clear();
}

SimWebViewEngine::Answer SimWebViewEngine::answerFor(const std::string& script) {
    if (!answers_.empty()) {
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    return responder_ ? responder_(script) : Answer{};
}

}  // namespace marlet
