#include "platform/sim/sim_page.h"

namespace marlet {

std::uint64_t SimPage::load(const UrlRequest& request) {
    loadedRequests_.push_back(request);
    url_ = request.url;
    return nextNavigation_++;
}

std::uint64_t SimPage::loadHTML(const std::string& html, const std::optional<Url>& baseURL) {
    loadedHTMLStrings_.push_back({html, baseURL});
    url_ = baseURL;
    return nextNavigation_++;
}

SimPage::Answer SimPage::evaluate(std::string_view script) {
    evaluatedScripts_.emplace_back(script);
    if (!answers_.empty()) {
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    return responder_ ? responder_(std::string(script)) : Answer{};
}

void SimPage::clearRecords() {
    loadedRequests_.clear();
    loadedHTMLStrings_.clear();
    evaluatedScripts_.clear();
}

}  // namespace marlet
