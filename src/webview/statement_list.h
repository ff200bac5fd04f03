#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marlet {

// Statements for one evaluation, written into one text as they are added: each but the last
// inside a block of its own, so that an exception in one keeps none of the later ones from
// running and the evaluation's value is the last one's (or its error). The statements declare
// nothing (no var, let, function or class at their top level).
class MLTStatementList {
  public:
    void reserve(std::size_t bytes) { text_.reserve(bytes); }

    // Adds a statement; followed by more, it goes inside a block of its own.
    void add(std::string_view statement, bool more) {
        addWritten([statement](std::string& text) { text.append(statement); }, more);
    }
    // The same for the statement that write(std::string&) appends to the text.
    template <typename Write>
    void addWritten(Write&& write, bool more) {
        if (more) {
            text_.append(kOpen);
        }
        const std::size_t begin = text_.size();
        write(text_);
        bounds_.push_back({begin, text_.size()});
        if (more) {
            text_.append(kClose);
        }
    }

    bool empty() const { return bounds_.empty(); }
    std::size_t size() const { return bounds_.size(); }
    std::string_view operator[](std::size_t index) const {
        const Bounds& bounds = bounds_[index];
        return std::string_view(text_).substr(bounds.begin, bounds.end - bounds.begin);
    }
    // The one text that runs them all in order.
    const std::string& text() const { return text_; }

  private:
    static constexpr std::string_view kOpen = "try{";
    static constexpr std::string_view kClose = "\n}catch(e){}\n";

    struct Bounds {
        std::size_t begin;
        std::size_t end;
    };
    std::string text_;
    std::vector<Bounds> bounds_;
};

}  // namespace marlet
