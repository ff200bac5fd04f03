/*
 * Feeds string tables to parseTextStrings as text and to readStringsFile as files, then checks the
 * map of keys to values or the empty result that comes back. The text cases fix the grammar and
 * its errors. The file cases write the same single entry in several encodings and formats and
 * expect equal maps.
 */
#include "foundation/strings_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace marlet {
namespace {

using testing::TempDir;

TEST(StringsTableTest, TextFormWithCommentsEscapesAndBareKeys) {
    const auto table = parseTextStrings(R"(/* A translator's note,
   over two lines. */
"hello" = "Bonjour";   // a line comment
"quote" = "Il dit \"oui\"\n\tpuis \\ non";
"unicode" = "caf\U00E9 \UD83D\UDE00";
"octal" = "\101\102";
bare_key = unquoted-value;
"alone";
"hello" = "Salut"; /* the later one wins */
)");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("hello"), "Salut");
    EXPECT_EQ(table->at("quote"), "Il dit \"oui\"\n\tpuis \\ non");
    // The two escapes D83D and DE00 are a surrogate pair and must join into the one code point
    // U+1F600.
    EXPECT_EQ(table->at("unicode"), "café 😀");
    EXPECT_EQ(table->at("octal"), "AB");
    EXPECT_EQ(table->at("bare_key"), "unquoted-value");
    EXPECT_EQ(table->at("alone"), "alone");
    // Seven statements give six entries, because the second "hello" replaces the first.
    EXPECT_EQ(table->size(), 6u);
}

TEST(StringsTableTest, TextFormErrorsGiveNoTable) {
    // In turn: no semicolon, no equals sign, an unclosed string, an unclosed comment, no value, no
    // key, and \U without digits.
    for (const char* text : {R"("a" = "b")", R"("a" "b";)", R"("a" = "b;)", "/* open", R"("a" = ;)",
                             R"(= "b";)", R"("a" = "\U";)"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseTextStrings(text));
    }
    EXPECT_EQ(parseTextStrings(" // nothing but a comment\n")->size(), 0u);
}

TEST(StringsTableTest, FilesInUtf16AndAsPropertyLists) {
    TempDir folder;
    // "k" = "é"; in UTF-16, little and big endian, each with its byte-order mark.
    folder.write("le.strings", std::string("\xFF\xFE\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0", 18));
    // The length is passed because the text holds zero bytes, where a plain C string would end: 2
    // bytes of mark and 8 units of 2 bytes make 18.
    folder.write("be.strings", std::string("\xFE\xFF\0\"\0k\0\"\0=\0\"\0\xE9\0\"\0;", 18));
    folder.write("utf8.strings", "\xEF\xBB\xBF\"k\" = \"\xC3\xA9\";");
    folder.write("plist.strings",
                 R"(<?xml version="1.0"?><plist version="1.0"><dict>)"
                 R"(<key>k</key><string>é</string><key>n</key><integer>1</integer>)"
                 R"(</dict></plist>)");
    for (const char* name : {"le.strings", "be.strings", "utf8.strings", "plist.strings"}) {
        SCOPED_TRACE(name);
        const auto table = readStringsFile(folder / name);
        ASSERT_TRUE(table);
        EXPECT_EQ(*table, (StringsTable{{"k", "é"}}))
            << "entries that are not strings are left out";
    }
    EXPECT_FALSE(readStringsFile(folder / "missing.strings"));
}

}  // namespace
}  // namespace marlet
