/*
 * Implements the insertion-ordered dictionary and the checked reads of the variant behind Value.
 * Entries live in a vector; past 16 of them a hash index maps views of their keys to positions.
 * Since those views point into the entries, each operation that may move or shift entries must
 * rebuild or drop the index.
 */
#include "foundation/value.h"

namespace marlet {

namespace {
// Below this size a linear search beats hashing.
constexpr std::size_t kIndexThreshold = 16;
}  // namespace

Dictionary::Dictionary() = default;

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    // Going through set() means a repeated key keeps its first place and takes its last value.
    for (const auto& entry : entries) set(entry.first, entry.second);
}

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) {
    // The other index views the other dictionary's strings, so it cannot be copied.
    if (other.index_)
        rebuildIndex();
}

// Moving hands over the vector's storage without moving the entries, so the views in the index
// stay valid.
Dictionary::Dictionary(Dictionary&& other) noexcept = default;

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        entries_ = other.entries_;
        index_.reset();
        if (other.index_)
            rebuildIndex();
    }
    return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;

Dictionary::~Dictionary() = default;

std::optional<std::size_t> Dictionary::position(std::string_view key) const {
    if (index_) {
        auto it = index_->find(key);
        if (it == index_->end())
            return std::nullopt;
        return it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == key)
            return i;
    }
    return std::nullopt;
}

const Value* Dictionary::find(std::string_view key) const {
    auto at = position(key);
    return at ? &entries_[*at].second : nullptr;
}

// The pointer lasts only until a later set(), erase() or reserve() moves the entries.
Value* Dictionary::find(std::string_view key) {
    auto at = position(key);
    return at ? &entries_[*at].second : nullptr;
}

void Dictionary::set(std::string key, Value value) {
    if (auto at = position(key)) {
        entries_[*at].second = std::move(value);
        return;
    }
    // Growing moves the keys (short strings live inside the entry), so the index is rebuilt.
    const bool moves = entries_.size() == entries_.capacity();
    entries_.emplace_back(std::move(key), std::move(value));
    // The 17th entry builds the first index. After that an append that does not move the entries
    // adds just its own key.
    if (entries_.size() > kIndexThreshold && (moves || !index_)) {
        rebuildIndex();
    } else if (index_) {
        index_->emplace(entries_.back().first, entries_.size() - 1);
    }
}

bool Dictionary::erase(std::string_view key) {
    auto at = position(key);
    if (!at)
        return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*at));
    // Erasing shifts all later entries, which makes their positions and key views stale. At 16
    // entries or fewer the search is linear again.
    index_.reset();
    if (entries_.size() > kIndexThreshold)
        rebuildIndex();
    return true;
}

void Dictionary::reserve(std::size_t capacity) {
    if (capacity <= entries_.capacity())
        return;
    entries_.reserve(capacity);
    if (index_)
        rebuildIndex();
}

void Dictionary::rebuildIndex() {
    auto index = std::make_unique<Index>();
    index->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index->emplace(entries_[i].first, i);
    index_ = std::move(index);
}

bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size())
        return false;
    // Keys are unique and the sizes are equal, so finding each key of a in b is enough.
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value))
            return false;
    }
    return true;
}

Value::~Value() = default;

Value::Kind Value::kind() const {
    // Order of the alternatives in Data.
    static constexpr Kind kinds[] = {Kind::Null,    Kind::Bool,       Kind::Integer,
                                     Kind::Integer, Kind::Double,     Kind::String,
                                     Kind::List,    Kind::Dictionary, Kind::Bytes};
    static_assert(std::size(kinds) == std::variant_size_v<Data>);
    return kinds[data_.index()];
}

std::optional<bool> Value::boolean() const {
    if (const bool* b = std::get_if<bool>(&data_))
        return *b;
    return std::nullopt;
}

// Unsigned storage holds only values above INT64_MAX, so none of those could fit here.
std::optional<std::int64_t> Value::int64() const {
    if (const auto* n = std::get_if<std::int64_t>(&data_))
        return *n;
    return std::nullopt;
}

std::optional<std::uint64_t> Value::uint64() const {
    if (const auto* u = std::get_if<std::uint64_t>(&data_))
        return *u;
    // Non-negative signed values fit as well: 5 is stored signed and still read here, while -1
    // gives nullopt.
    if (const auto* n = std::get_if<std::int64_t>(&data_); n && *n >= 0) {
        return static_cast<std::uint64_t>(*n);
    }
    return std::nullopt;
}

std::optional<double> Value::number() const {
    if (const auto* d = std::get_if<double>(&data_))
        return *d;
    if (const auto* n = std::get_if<std::int64_t>(&data_))
        return static_cast<double>(*n);
    if (const auto* u = std::get_if<std::uint64_t>(&data_))
        return static_cast<double>(*u);
    return std::nullopt;
}

}  // namespace marlet
