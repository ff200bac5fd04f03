/*
 * Checks how a text is looked up by key in the .strings tables of a bundle's .lproj folders. Each
 * test writes a few tables to a temporary bundle and asks with a list of languages, a development
 * language and sometimes a table name. The tables overlap on purpose, so the text that comes back
 * tells which folder answered. When no table has a usable entry, the key itself is the answer.
 */
#include "foundation/localized_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/property_list.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

using testing::TempDir;

// Wraps the entries in an XML property list. They go in as they are, so callers pass well-formed
// key and string elements.
std::string xmlStrings(std::string_view entries) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)") +
           std::string(entries) + "</dict></plist>";
}

TEST(LocalizedStringsTest, LooksInTheLocalesFolderThenItsLanguageThenBaseThenTheFolder) {
    TempDir bundle;
    bundle.write("fr_CA.lproj/Localizable.strings",
                 xmlStrings("<key>hello</key><string>Allô</string>"));
    bundle.write("fr.lproj/Localizable.strings",
                 xmlStrings("<key>hello</key><string>Bonjour</string>"
                            "<key>bye</key><string>Au revoir</string>"));
    bundle.write("Base.lproj/Localizable.strings",
                 xmlStrings("<key>hello</key><string>Hello</string>"
                            "<key>thanks</key><string>Thanks</string>"));
    bundle.write("Localizable.strings", xmlStrings("<key>later</key><string>Later</string>"));
    // For fr_CA, \"hello\" is in the first folder tried, \"bye\" only turns up in fr, \"thanks\"
    // in Base and \"later\" in the bundle's own folder. The search therefore goes on per key:
    // finding a table that lacks the key doesn't end it.
    const struct {
        const char* locale;
        const char* key;
        const char* text;
    } cases[] = {
        {"fr_CA", "hello", "Allô"},  {"fr_CA", "bye", "Au revoir"}, {"fr_CA", "thanks", "Thanks"},
        {"fr_CA", "later", "Later"}, {"fr_FR", "hello", "Bonjour"}, {"de_DE", "hello", "Hello"},
        {"", "hello", "Hello"},      {"fr", "hello", "Bonjour"},    {"fr_CA", "absent", "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        EXPECT_EQ(localizedStringForKey(bundle.path(), c.key, {c.locale}, ""), c.text);
    }
}

TEST(LocalizedStringsTest, ReadsBinaryTablesAndOtherTableNames) {
    TempDir bundle;
    Dictionary entries;
    entries.set("title", Value("Titel"));
    bundle.write("de.lproj/Menus.strings", *writeBinaryPropertyList(Value(std::move(entries))));
    EXPECT_EQ(localizedStringForKey(bundle.path(), "title", {"de_AT"}, "en", "Menus"), "Titel");
    // Without a table name the Menus table isn't consulted, so the key comes back.
    EXPECT_EQ(localizedStringForKey(bundle.path(), "title", {"de_AT"}, "en"), "title");
}

TEST(LocalizedStringsTest, FallsBackThroughTheUsersLanguagesToTheDevelopmentLanguage) {
    TempDir bundle;
    bundle.write("fr.lproj/Localizable.strings", "\"hello\" = \"Bonjour\";");
    // The doubled backslash leaves \\U00FC for the table reader, which takes four hex digits and
    // leaves \"ss\" as text. In the Spanish table below the compiler has already put in the
    // accented letter.
    bundle.write("de.lproj/Localizable.strings",
                 "/* German */\n\"hello\" = \"Hallo\";\n\"bye\" = \"Tsch\\U00FCss\";");
    bundle.write("es.lproj/Localizable.strings",
                 "\"hello\" = \"Hola\"; \"bye\" = \"Adi\u00f3s\"; \"later\" = \"Luego\";");
    bundle.write("Base.lproj/Localizable.strings", "\"later\" = \"Later\"; \"thanks\" = \"Thanks\";");
    const std::vector<std::string> languages{"fr_CA", "de"};
    EXPECT_EQ(localizedStringForKey(bundle.path(), "hello", languages, "es"), "Bonjour");
    EXPECT_EQ(localizedStringForKey(bundle.path(), "bye", languages, "es"), "Tschüss");
    // Both Spanish and Base have this key: the development language comes before Base.
    EXPECT_EQ(localizedStringForKey(bundle.path(), "later", languages, "es"), "Luego");
    EXPECT_EQ(localizedStringForKey(bundle.path(), "thanks", languages, "es"), "Thanks");
    EXPECT_EQ(localizedStringForKey(bundle.path(), "bye", {"it"}, "es-ES"), "Adiós")
        << "the development language's own folder after its region's";
}

TEST(LocalizedStringsTest, UnusableTablesAndEntriesGiveTheKey) {
    TempDir bundle;
    // Each of the three tables fails in its own way: a string that never ends, an entry that isn't
    // a string, and a root that isn't a dictionary. All are passed over without an error.
    bundle.write("en.lproj/Localizable.strings", "\"hello\" = \"unfinished;");
    bundle.write("Base.lproj/Localizable.strings",
                 xmlStrings("<key>hello</key><integer>3</integer>"));
    bundle.write("Localizable.strings",
                 R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)");
    EXPECT_EQ(localizedStringForKey(bundle.path(), "hello", {"en_GB"}, "en"), "hello");
    EXPECT_EQ(localizedStringForKey(bundle / "missing", "hello", {"en_GB"}, "en"), "hello");
}

}  // namespace
}  // namespace marlet
