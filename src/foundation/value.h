#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace marlet {

class Value;

// Declared before the List and Bytes aliases so that the enumerators do not shadow them.
enum class ValueKind { Null, Bool, Integer, Double, String, List, Dictionary, Bytes };

// The null marker: a value of its own, unlike absence (std::optional<Value> / nullptr).
struct Null {
    friend bool operator==(Null, Null) = default;
};
inline constexpr Null null{};

using List = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

// String-keyed map that keeps insertion order. Small dictionaries are searched linearly;
// large ones get a hash index so that reading a big JSON object stays linear.
class Dictionary {
  public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary();
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const;

    // Replaces the value of an existing key in place, or appends the key at the end.
    void set(std::string key, Value value);
    // Returns whether the key was present.
    bool erase(std::string_view key);
    void reserve(std::size_t capacity);

    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;

    // Same keys with equal values; order does not matter.
    friend bool operator==(const Dictionary& a, const Dictionary& b);

  private:
    using Index = std::unordered_map<std::string_view, std::size_t>;
    std::optional<std::size_t> position(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> entries_;
    // Keys point into entries_; rebuilt whenever entries_ may have moved.
    std::unique_ptr<Index> index_;
};

// A JSON-shaped value: null marker, boolean, integer, double, string, list, dictionary or
// bytes. Integers are signed 64-bit; unsigned values above INT64_MAX are kept exact.
class Value {
  public:
    using Kind = ValueKind;

    Value() = default;
    Value(Null) {}
    Value(bool b) : data_(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T n) {
        // One representation per number: unsigned storage only above INT64_MAX.
        if constexpr (std::is_unsigned_v<T>) {
            if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(INT64_MAX)) {
                data_.template emplace<std::uint64_t>(n);
                return;
            }
        }
        data_.template emplace<std::int64_t>(static_cast<std::int64_t>(n));
    }
    Value(double d) : data_(d) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(List l) : data_(std::move(l)) {}
    Value(Dictionary d) : data_(std::move(d)) {}
    Value(Bytes b) : data_(std::move(b)) {}
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    // Out of line: inlined, the destructor of the variant sets off GCC 12's false
    // maybe-uninitialized warnings at optimised call sites.
    ~Value();

    // No silent pointer-to-bool conversions.
    template <typename T>
    Value(T*) = delete;
    Value(std::nullptr_t) = delete;

    Kind kind() const;

    bool isNull() const { return std::holds_alternative<Null>(data_); }
    bool isBool() const { return std::holds_alternative<bool>(data_); }
    bool isInteger() const {
        return std::holds_alternative<std::int64_t>(data_) ||
               std::holds_alternative<std::uint64_t>(data_);
    }
    bool isDouble() const { return std::holds_alternative<double>(data_); }
    // Integer or double; a boolean is not a number.
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return std::holds_alternative<std::string>(data_); }
    bool isList() const { return std::holds_alternative<List>(data_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(data_); }
    bool isBytes() const { return std::holds_alternative<Bytes>(data_); }

    // Checked reads: nullopt / nullptr when the value is of another kind.
    std::optional<bool> boolean() const;
    // The integer if it fits the type asked for.
    std::optional<std::int64_t> int64() const;
    std::optional<std::uint64_t> uint64() const;
    // Any number as a double (large integers round).
    std::optional<double> number() const;
    const std::string* string() const { return std::get_if<std::string>(&data_); }
    std::string* string() { return std::get_if<std::string>(&data_); }
    const List* list() const { return std::get_if<List>(&data_); }
    List* list() { return std::get_if<List>(&data_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&data_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&data_); }
    const Bytes* bytes() const { return std::get_if<Bytes>(&data_); }
    Bytes* bytes() { return std::get_if<Bytes>(&data_); }

    // Unchecked reads: the caller has tested the kind (std::bad_variant_access otherwise).
    bool asBool() const { return std::get<bool>(data_); }
    // An integer within int64's range (int64() gives it).
    std::int64_t asInt64() const { return std::get<std::int64_t>(data_); }
    double asDouble() const { return std::get<double>(data_); }
    const std::string& asString() const { return std::get<std::string>(data_); }
    const List& asList() const { return std::get<List>(data_); }
    List& asList() { return std::get<List>(data_); }
    const Dictionary& asDictionary() const { return std::get<Dictionary>(data_); }
    Dictionary& asDictionary() { return std::get<Dictionary>(data_); }
    const Bytes& asBytes() const { return std::get<Bytes>(data_); }

    // Same kind and equal contents: 1, 1.0 and true are three different values.
    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

  private:
    using Data = std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, List,
                              Dictionary, Bytes>;

    Data data_;
};

// Defined here, where Value is complete.
inline bool Dictionary::contains(std::string_view key) const {
    return find(key) != nullptr;
}
inline std::size_t Dictionary::size() const {
    return entries_.size();
}
inline bool Dictionary::empty() const {
    return entries_.empty();
}
inline Dictionary::const_iterator Dictionary::begin() const {
    return entries_.begin();
}
inline Dictionary::const_iterator Dictionary::end() const {
    return entries_.end();
}

}  // namespace marlet
