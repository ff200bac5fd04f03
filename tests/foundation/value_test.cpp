/*
 * Pins down the semantics of the variant type Value and of the ordered map Dictionary that it can
 * hold. The Value tests go from kinds and typed reads through exact integers to equality and deep
 * copies; a typed read answers with an empty optional or a null pointer when the kind does not
 * match. The Dictionary tests cover insertion order, lookup at several sizes and equality
 * regardless of order.
 */
#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace marlet {
namespace {

TEST(ValueTest, NullMarkerIsAValueOfItsOwn) {
    Value v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.kind(), Value::Kind::Null);
    EXPECT_EQ(v, Value(null));
    EXPECT_NE(v, Value(false));
    EXPECT_NE(v, Value(0));
    EXPECT_NE(v, Value(""));
}

TEST(ValueTest, KindsAndCheckedReads) {
    struct Case {
        Value value;
        Value::Kind kind;
    };
    const Case cases[] = {
        {Value(true), Value::Kind::Bool},
        {Value(-3), Value::Kind::Integer},
        {Value(std::numeric_limits<std::uint64_t>::max()), Value::Kind::Integer},
        {Value(2.5), Value::Kind::Double},
        {Value("text"), Value::Kind::String},
        {Value(List{1, 2}), Value::Kind::List},
        {Value(Dictionary{{"a", 1}}), Value::Kind::Dictionary},
        {Value(Bytes{0, 1}), Value::Kind::Bytes},
    };
    for (const auto& c : cases) {
        // Every row goes through every typed read, so a value must answer for its own kind and
        // refuse the others. number() alone serves two kinds.
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.boolean().has_value(), c.kind == Value::Kind::Bool);
        EXPECT_EQ(c.value.number().has_value(),
                  c.kind == Value::Kind::Integer || c.kind == Value::Kind::Double);
        EXPECT_EQ(c.value.string() != nullptr, c.kind == Value::Kind::String);
        EXPECT_EQ(c.value.list() != nullptr, c.kind == Value::Kind::List);
        EXPECT_EQ(c.value.dictionary() != nullptr, c.kind == Value::Kind::Dictionary);
        EXPECT_EQ(c.value.bytes() != nullptr, c.kind == Value::Kind::Bytes);
    }
}

TEST(ValueTest, StringLiteralIsAStringNotABoolean) {
    // A literal converts to bool by a standard conversion, which C++ prefers to a user-defined
    // one, so string literals need their own way in to avoid becoming true.
    Value v = "yes";
    ASSERT_TRUE(v.isString());
    EXPECT_EQ(v.asString(), "yes");
}

TEST(ValueTest, IntegersKeepTheirExactValue) {
    const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
    Value u(big);
    // 2^64 - 1 lies above the signed maximum of 2^63 - 1, so the read has to be empty rather than
    // wrap to -1.
    EXPECT_FALSE(u.int64().has_value());
    EXPECT_EQ(u.uint64(), big);

    // Unsigned values that fit are the same value as the signed one.
    EXPECT_EQ(Value(std::uint64_t{7}), Value(7));
    EXPECT_EQ(Value(std::uint64_t{7}).int64(), 7);

    Value negative(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(negative.int64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(negative.uint64().has_value());
}

TEST(ValueTest, EqualityComparesKindAndContent) {
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_EQ(Value(List{1, "a", null}), Value(List{1, "a", null}));
    EXPECT_NE(Value(List{1, 2}), Value(List{2, 1}));
    EXPECT_NE(Value(Bytes{1}), Value(List{1}));
}

TEST(ValueTest, CopiesAreIndependent) {
    Value original(List{Dictionary{{"k", "v"}}});
    Value copy = original;
    // The write goes through a list into a dictionary, so a copy sharing nested storage would
    // change the original.
    copy.asList()[0].asDictionary().set("k", "changed");
    EXPECT_EQ(*original.asList()[0].asDictionary().find("k"), Value("v"));
}

TEST(DictionaryTest, KeepsInsertionOrderAndReplacesInPlace) {
    Dictionary d{{"b", 1}, {"a", 2}, {"c", 3}};
    // Replacing keeps the key's slot; erasing and appending would give "bca" below.
    d.set("a", "two");
    std::string order;
    for (const auto& [key, value] : d) order += key;
    EXPECT_EQ(order, "bac");
    EXPECT_EQ(*d.find("a"), Value("two"));
    EXPECT_EQ(d.size(), 3u);
}

TEST(DictionaryTest, EraseAndFindAcrossSizes) {
    // Small dictionaries search linearly, large ones through an index: both must agree.
    for (int size : {3, 16, 17, 200}) {
        Dictionary d;
        for (int i = 0; i < size; ++i) d.set("key" + std::to_string(i), i);
        EXPECT_TRUE(d.erase("key1"));
        EXPECT_FALSE(d.erase("key1"));
        EXPECT_EQ(d.find("key1"), nullptr);
        for (int i = 0; i < size; ++i) {
            if (i == 1)
                continue;
            const Value* v = d.find("key" + std::to_string(i));
            ASSERT_NE(v, nullptr) << size << " " << i;
            EXPECT_EQ(*v, Value(i));
        }
        // A key set again after its erasure counts as new and goes to the end, not back to its old
        // second place.
        d.set("key1", "back");
        EXPECT_EQ((d.end() - 1)->first, "key1");

        Dictionary copy = d;
        copy.set("key0", "copy only");
        EXPECT_EQ(*d.find("key0"), Value(0));
        EXPECT_EQ(*copy.find("key" + std::to_string(size - 1)), Value(size - 1));
    }
}

TEST(DictionaryTest, EqualityIgnoresOrder) {
    EXPECT_EQ((Dictionary{{"a", 1}, {"b", 2}}), (Dictionary{{"b", 2}, {"a", 1}}));
    EXPECT_NE((Dictionary{{"a", 1}}), (Dictionary{{"a", 2}}));
    EXPECT_NE((Dictionary{{"a", 1}}), (Dictionary{{"a", 1}, {"b", 1}}));
}

TEST(DictionaryTest, KeysMayHoldNulBytes) {
    Dictionary d;
    // The explicit length keeps all three characters; read as a plain C string, the key would end
    // at the NUL and become "a".
    d.set(std::string("a\0b", 3), 1);
    EXPECT_EQ(d.find("a"), nullptr);
    EXPECT_NE(d.find(std::string_view("a\0b", 3)), nullptr);
}

}  // namespace
}  // namespace marlet
