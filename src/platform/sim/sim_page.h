#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/url.h"
#include "foundation/value.h"
#include "platform/url_request.h"
#include "webview/statement_list.h"

namespace marlet {

// The page side of a simulated web view or engine: records every load and evaluated
// statement and answers statements as the test decides.
class SimPage {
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

    // Records the load, shows its URL and returns the new navigation's number.
    std::uint64_t load(const UrlRequest& request);
    std::uint64_t loadHTML(const std::string& html, const std::optional<Url>& baseURL);
    // Records the statement and gives its answer: first the queued answers, one per statement,
    // then the responder; with neither, a statement has no value.
    Answer evaluate(std::string_view script);
    // The same for the statements of one evaluation, in order; the last one's answer.
    Answer evaluate(const MLTStatementList& statements);

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    void queueAnswer(Answer answer) { answers_.push_back(std::move(answer)); }
    void setURL(std::optional<Url> url) { url_ = std::move(url); }

    const std::optional<Url>& url() const { return url_; }
    const std::vector<UrlRequest>& loadedRequests() const { return loadedRequests_; }
    const std::vector<HtmlLoad>& loadedHTMLStrings() const { return loadedHTMLStrings_; }
    const std::vector<std::string>& evaluatedScripts() const;
    void clearRecords();

  private:
    std::optional<Url> url_;
    std::uint64_t nextNavigation_ = 1;
    Responder responder_;
    std::deque<Answer> answers_;
    std::vector<UrlRequest> loadedRequests_;
    std::vector<HtmlLoad> loadedHTMLStrings_;
    // Evaluations that nothing answered, kept whole until the records are read: a copy of
    // each statement would cost more than the bridge's work that the bridge bench measures.
    mutable std::vector<MLTStatementList> unsplit_;
    mutable std::vector<std::string> evaluatedScripts_;
};

}  // namespace marlet
