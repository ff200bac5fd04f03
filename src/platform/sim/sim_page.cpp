/*
 * Records loads and scripts, and answers scripts from a queue first, then from a responder.
 * Statement lists that nothing can answer are stored whole and split only when the records are
 * read or a single script arrives. Both paths end in one ordered list of scripts.
 */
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
    evaluatedScripts();  // the records stay in order
    evaluatedScripts_.emplace_back(script);
    if (!answers_.empty()) {
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    return responder_ ? responder_(std::string(script)) : Answer{};
}

SimPage::Answer SimPage::evaluate(const MLTStatementList& statements) {
    if (answers_.empty() && !responder_) {
        unsplit_.push_back(statements);
        return {};
    }
    Answer answer;
    // With one queued answer and no responder, a list of two statements spends it on the first and
    // returns the second's empty answer.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        answer = evaluate(statements[i]);
    }
    return answer;
}

const std::vector<std::string>& SimPage::evaluatedScripts() const {
    for (const MLTStatementList& statements : unsplit_) {
        for (std::size_t i = 0; i < statements.size(); ++i) {
            evaluatedScripts_.emplace_back(statements[i]);
        }
    }
    unsplit_.clear();
    return evaluatedScripts_;
}

void SimPage::clearRecords() {
    // The URL, queued answers, responder and navigation numbering survive.
    loadedRequests_.clear();
    loadedHTMLStrings_.clear();
    unsplit_.clear();
    evaluatedScripts_.clear();
}

}  // namespace marlet
