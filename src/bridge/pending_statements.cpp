#include "bridge/pending_statements.h"

#include <fmt/format.h>

#include <algorithm>

namespace marlet {

namespace {

// Memory kept from one run to the next: what a run of small results needs.
constexpr std::size_t kKeptBytes = 256 << 10;
// Room for the call around each callback result's identifier and message.
constexpr std::size_t kCallbackStatementBytes = 96;

// Appends by hand: one statement per result makes these the hot path.
void appendStatus(std::string& text, int status) {
    const fmt::format_int digits(status);
    text.append(digits.data(), digits.size());
}

}  // namespace

void MLTPendingStatements::addJavaScript(std::string_view js) {
    const std::size_t begin = text_.size();
    text_.append(js);
    entries_.push_back({begin, begin, text_.size(), 0, false, false});
}

bool MLTPendingStatements::resultsOnly() const {
    return !entries_.empty() && std::all_of(entries_.begin(), entries_.end(),
                                            [](const Entry& entry) { return entry.isCallback; });
}

std::string MLTPendingStatements::resultsText() const {
    // Callback ids hold only characters that need no escaping in JSON.
    std::string results;
    results.reserve(text_.size() + entries_.size() * 24 + 2);
    results += '[';
    for (const Entry& entry : entries_) {
        results.append(results.size() > 1 ? ",[\"" : "[\"").append(callbackId(entry));
        results.append("\",");
        appendStatus(results, entry.status);
        results.append(",").append(message(entry)).append(entry.keepCallback ? ",1]" : ",0]");
    }
    results += ']';
    return results;
}

void MLTPendingStatements::forEachEvaluation(
    const std::function<void(const MLTStatementList&)>& evaluate) const {
    auto first = entries_.begin();
    while (first != entries_.end()) {
        // The group ends with the first statement whose answer counts.
        auto last = std::find_if(first, entries_.end(),
                                 [](const Entry& entry) { return !entry.isCallback; });
        const auto end = last == entries_.end() ? last : last + 1;
        MLTStatementList statements;
        statements.reserve((end - 1)->end - first->begin +
                           static_cast<std::size_t>(end - first) * kCallbackStatementBytes);
        for (auto entry = first; entry != end; ++entry) {
            const bool more = entry + 1 != end;
            if (!entry->isCallback) {
                statements.add(message(*entry), more);
                continue;
            }
            statements.addWritten(
                [this, &entry](std::string& text) {
                    text.append("marlet.require('marlet/exec').nativeCallback('")
                        .append(callbackId(*entry))
                        .append("',");
                    appendStatus(text, entry->status);
                    text.append(",").append(message(*entry));
                    text.append(entry->keepCallback ? ",1, 0)" : ",0, 0)");
                },
                more);
        }
        evaluate(statements);
        first = end;
    }
}

void MLTPendingStatements::clear() {
    entries_.clear();
    if (text_.capacity() > kKeptBytes) {
        text_ = std::string();
        entries_.shrink_to_fit();
    } else {
        text_.clear();
    }
}

std::string_view MLTPendingStatements::callbackId(const Entry& entry) const {
    return std::string_view(text_).substr(entry.begin, entry.split - entry.begin);
}

std::string_view MLTPendingStatements::message(const Entry& entry) const {
    return std::string_view(text_).substr(entry.split, entry.end - entry.split);
}

}  // namespace marlet
