/*
 * Checks reading XML and binary property lists into Value and writing Value as binary. Both
 * directions report failure through a result that tests as false and carries a message when
 * reading fails. The reader and the writer share the same limits: text must be valid UTF-8 without
 * NUL characters, and nesting has a maximum depth. Together these keep whatever is read storable
 * again.
 */
#include "foundation/property_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/temp_dir.h"

namespace marlet {
namespace {

// Covers each kind of element in one document. Entities are resolved, so &#233; becomes the two
// UTF-8 bytes C3 A9 and &amp; a plain ampersand. Data is base64, here four bytes. A date has no
// type of its own in Value and arrives as its text.
TEST(PropertyList, ReadsEveryXmlElement) {
    const auto value = readPropertyList(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>Caf&#233; &amp; "bar"</string>
  <key>count</key><integer>-42</integer>
  <key>big</key><integer>9223372036854775807</integer>
  <key>ratio</key><real>0.25</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>blob</key><data>AAEC/w==</data>
  <key>when</key><date>2024-02-29T12:34:56Z</date>
  <key>list</key><array><string>a</string><dict/></array>
</dict>
</plist>)");
    // Stops the test on failure, since the value is dereferenced below.
    ASSERT_TRUE(value) << value.error().message;
    const Value expected(Dictionary{
        {"name", "Caf\xC3\xA9 & \"bar\""},
        {"count", -42},
        {"big", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.25},
        {"on", true},
        {"off", false},
        {"blob", Bytes{0, 1, 2, 255}},
        {"when", "2024-02-29T12:34:56Z"},
        {"list", List{"a", Dictionary{}}},
    });
    EXPECT_EQ(*value, expected);
}

// The entries sit at the edges of what the format stores: both ends of int64, an infinity, bytes
// with zeros inside, empty containers and an empty key. The emoji lies outside the basic plane, so
// in the UTF-16 that binary property lists use for non-ASCII text it takes a surrogate pair.
TEST(PropertyList, BinaryRoundTripKeepsEveryStorableValue) {
    const Value original(Dictionary{
        {"bool", true},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"zero", 0},
        {"double", 0.1},
        {"infinite", -std::numeric_limits<double>::infinity()},
        {"text", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
        {"empty", ""},
        {"bytes", Bytes{0, 0, 7, 0}},
        {"nested", List{List{}, Dictionary{{"k", List{1, "two", 3.5}}}}},
        {"", "empty key"},
    });
    const auto data = writeBinaryPropertyList(original);
    ASSERT_TRUE(data) << data.error().message;
    EXPECT_TRUE(data->starts_with("bplist00"));
    const auto back = readPropertyList(*data);
    ASSERT_TRUE(back) << back.error().message;
    // Doubles are compared exactly, so 0.1 must come back as the same double, not merely a close
    // one.
    EXPECT_EQ(*back, original);
}

// Each value can be built in memory but has no valid stored form, and the writer must return an
// error rather than change it. The explicit lengths on the NUL strings are needed, because
// construction from a bare literal would stop at the NUL. The last three are sequences UTF-8
// forbids though their bytes look like lead and continuation bytes.
TEST(PropertyList, RefusesWhatAPropertyListCannotHold) {
    const struct {
        const char* what;
        Value value;
    } cases[] = {
        {"null", Value(null)},
        {"null inside a list", Value(List{1, null})},
        {"unsigned above int64", Value(std::numeric_limits<std::uint64_t>::max())},
        {"NUL in a string", Value(std::string("a\0b", 3))},
        {"NUL in a key", Value(Dictionary{{std::string("k\0", 2), 1}})},
        {"invalid UTF-8", Value("x\xFF")},
        {"truncated UTF-8", Value("x\xC3")},
        {"encoded surrogate", Value("\xED\xA0\x80")},
        {"overlong slash", Value("\xC0\xAF")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(writeBinaryPropertyList(c.value)) << c.what;
    }
}

TEST(PropertyList, NestingIsBounded) {
    Value deep = List{};
    // Starts from one list and wraps it kMaxPropertyListDepth + 1 times, giving
    // kMaxPropertyListDepth + 2 levels. With a limit of 3 that would be 5. The XML below has the
    // same depth, so writer and reader are tested alike; the exact boundary is not pinned down.
    for (std::size_t i = 0; i < kMaxPropertyListDepth + 1; ++i) {
        deep = List{std::move(deep)};
    }
    EXPECT_FALSE(writeBinaryPropertyList(deep));

    std::string xml = "<plist version=\"1.0\">";
    for (std::size_t i = 0; i < kMaxPropertyListDepth + 2; ++i) xml += "<array>";
    for (std::size_t i = 0; i < kMaxPropertyListDepth + 2; ++i) xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(readPropertyList(xml));
}

TEST(PropertyList, MalformedInputIsAnError) {
    // Covers empty input, plain text, XML that ends inside a dict, and binary headers with far too
    // few bytes after them for the 32-byte trailer the format ends with.
    for (const std::string& data :
         {std::string(), std::string("not a plist"), std::string("<plist><dict><key>a</key>"),
          std::string("bplist00"), std::string("bplist00\xD1\x01\x02", 11)}) {
        EXPECT_FALSE(readPropertyList(data)) << data;
    }
    testing::TempDir dir;
    // A file that cannot be read is reported the same way as bad contents, as an error result.
    EXPECT_FALSE(readPropertyListFile(dir / "missing.plist"));
}

// The writer refuses such strings; read, they would be text that cannot be stored again (user
// defaults keyed by an Info.plist value would never keep it).
TEST(PropertyList, XmlStringsThatAreNoTextAreAnError) {
    for (const char* bad : {"<string>1.\xf8\x08</string>", "<key>\xc3</key><string>1</string>"}) {
        // The first case is only a value and gets a key put before it; the second brings its own
        // key, so the faulty text is checked in both positions.
        const std::string xml = std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>") +
                                (std::string_view(bad).starts_with("<key>") ? "" : "<key>v</key>") +
                                bad + "</dict></plist>";
        const auto value = readPropertyList(xml);
        ASSERT_FALSE(value) << bad;
        EXPECT_EQ(value.error().message, "a property list string is not valid UTF-8") << bad;
    }
    // The length, 61, is that of the whole document. Without it the string would end at the NUL
    // after "1", and the test would see cut-off XML instead.
    const std::string withNul("<plist><dict><key>v</key><string>1\0.2</string></dict></plist>", 61);
    ASSERT_FALSE(readPropertyList(withNul));
    EXPECT_EQ(readPropertyList(withNul).error().message,
              "a property list string holds a NUL character");
    // Well-formed non-ASCII text still reads, so the check does not simply refuse bytes above
    // 0x7F.
    EXPECT_TRUE(readPropertyList(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>v</key><string>caf\xc3\xa9"
        "</string></dict></plist>"));
}

TEST(PropertyList, BinaryStringsWithNulAreAnErrorNotAnAbort) {
    // Dictionaries keyed "a\0b" (ASCII) and "é\0" (UTF-16), and the value "v\0w": libplist
    // aborts on such a key, and would cut the value short.
    const struct {
        const char* what;
        // Built with explicit lengths because the data is full of zero bytes.
        std::string data;
    } cases[] = {
        {"ASCII key",
         std::string("bplist00\xd1\x01\x02\x53\x61\x00\x62\x10\x01\x08\x0b\x0f\x00\x00\x00\x00\x00"
                     "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                     52)},
        {"UTF-16 key",
         std::string("bplist00\xd1\x01\x02\x62\x00\xe9\x00\x00\x10\x01\x08\x0b\x10\x00\x00\x00\x00"
                     "\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x12",
                     53)},
        {"value",
         std::string("bplist00\xd1\x01\x02\x51\x6b\x53\x76\x00\x77\x08\x0b\x0d\x00\x00\x00\x00\x00"
                     "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                     52)},
    };
    for (const auto& c : cases) {
        const auto value = readPropertyList(c.data);
        ASSERT_FALSE(value) << c.what;
        // Comparing the message shows that the NUL check refused the input, and not some other
        // fault in the bytes.
        EXPECT_EQ(value.error().message, "a property list string holds a NUL character") << c.what;
    }
    // The same dictionary with a plain key reads.
    std::string plain = cases[0].data;
    // Index 13 is the NUL between "a" and "b": 8 header bytes, 3 for the dictionary, 1 string
    // marker and "a" come before it. Replacing one byte with another keeps the length, so the
    // offsets stay right and only the NUL can explain the earlier refusal.
    plain[13] = 'x';
    const auto read = readPropertyList(plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, Value(Dictionary{{"axb", 1}}));
}

}  // namespace
}  // namespace marlet
