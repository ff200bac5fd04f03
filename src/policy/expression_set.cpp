/*
 * Gathers regular expressions into one RE2 set and tells, for a given text, which of them match.
 * Expressions are added first, then the set is compiled, and only then can a non-empty set be
 * matched. The slot returned on adding is the index of that expression's answer in the result of a
 * match. Matches are tied to the start of the text only, so an expression that must cover the
 * whole text has to bring its own end anchor.
 */
#include "policy/expression_set.h"

#include <re2/re2.h>
#include <re2/set.h>

namespace marlet {

struct ExpressionSet::Impl {
    static re2::RE2::Options options(bool caseSensitive) {
        // Latin-1, like the single expressions: every byte is a character.
        re2::RE2::Options options;
        options.set_encoding(re2::RE2::Options::EncodingLatin1);
        options.set_case_sensitive(caseSensitive);
        options.set_never_capture(true);
        options.set_log_errors(false);
        return options;
    }

    explicit Impl(bool caseSensitive) : set(options(caseSensitive), re2::RE2::ANCHOR_START) {}

    re2::RE2::Set set;
    std::unordered_map<std::string, std::size_t> slots;
    bool compiled = false;
};

ExpressionSet::ExpressionSet(bool caseSensitive) : impl_(std::make_unique<Impl>(caseSensitive)) {}
ExpressionSet::ExpressionSet(ExpressionSet&&) noexcept = default;
ExpressionSet& ExpressionSet::operator=(ExpressionSet&&) noexcept = default;
ExpressionSet::~ExpressionSet() = default;

std::optional<std::size_t> ExpressionSet::add(const std::string& expression) {
    if (const auto found = impl_->slots.find(expression); found != impl_->slots.end()) {
        return found->second;
    }
    // The engine numbers accepted expressions from 0 without gaps and returns -1 for one it cannot
    // parse. Adding "a", "b", "a" therefore gives slots 0, 1, 0, and the map's size is the length
    // of the result.
    const int slot = impl_->set.Add(expression, nullptr);
    if (slot < 0) {
        return std::nullopt;
    }
    impl_->slots.emplace(expression, static_cast<std::size_t>(slot));
    return static_cast<std::size_t>(slot);
}

bool ExpressionSet::compile() {
    // An empty set has nothing to match; the engine would refuse to build it.
    impl_->compiled = impl_->slots.empty() || impl_->set.Compile();
    return impl_->compiled;
}

std::optional<std::vector<bool>> ExpressionSet::match(std::string_view text) const {
    std::vector<bool> hits(impl_->slots.size(), false);
    if (impl_->slots.empty()) {
        return hits;
    }
    if (!impl_->compiled) {
        return std::nullopt;
    }
    std::vector<int> matched;
    re2::RE2::Set::ErrorInfo error{};
    // Match returns false both for a plain miss and for a failure; only the error kind separates
    // them. A miss goes on with every value false.
    if (!impl_->set.Match(text, &matched, &error) && error.kind != re2::RE2::Set::kNoError) {
        return std::nullopt;
    }
    for (int slot : matched) {
        hits[static_cast<std::size_t>(slot)] = true;
    }
    return hits;
}

}  // namespace marlet
