#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "webview/statement_list.h"

namespace marlet {

// Statements for the page in the order they were sent, callback results and other JavaScript,
// kept in one text until they go out: as evaluations, or as the results' JSON text. A run's
// results thus cost no allocation each.
class MLTPendingStatements {
  public:
    // Adds a callback result; writeMessage(std::string&) appends the message's JSON text and
    // returns the status.
    template <typename WriteMessage>
    void addResult(std::string_view callbackId, bool keepCallback, WriteMessage&& writeMessage) {
        const std::size_t begin = text_.size();
        text_.append(callbackId);
        const std::size_t split = text_.size();
        const int status = writeMessage(text_);
        entries_.push_back({begin, split, text_.size(), status, true, keepCallback});
    }
    void addJavaScript(std::string_view js);

    bool empty() const { return entries_.empty(); }
    // Whether there are statements and every one is a callback result.
    bool resultsOnly() const;
    // The callback results as the JSON text of a list of [callbackId, status, message,
    // keepCallback].
    std::string resultsText() const;
    // Hands evaluate the statements as evaluations, in order: one for each statement whose
    // answer counts, together with the callback statements before it, and one for the
    // callback statements after the last.
    void forEachEvaluation(const std::function<void(const MLTStatementList&)>& evaluate) const;
    // Keeps the memory for the next statements, unless they were many.
    void clear();

  private:
    struct Entry {
        std::size_t begin;
        // Of a callback result: where its identifier ends and its message begins.
        std::size_t split;
        std::size_t end;
        int status;
        bool isCallback;
        bool keepCallback;
    };

    std::string_view callbackId(const Entry& entry) const;
    std::string_view message(const Entry& entry) const;

    std::string text_;
    std::vector<Entry> entries_;
};

}  // namespace marlet
