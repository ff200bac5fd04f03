/*
 * Builds small app folders on disk and reads them through Bundle, which loads Info.plist while it
 * is constructed. Files therefore have to be written before the Bundle is made, and the log
 * capture has to be in place by then too. The tests cover both property-list formats, lookups by
 * key, the fallback when the list cannot be used, and the search for resources.
 */
#include "foundation/bundle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

// Written by an independent property-list writer: a binary plist of
// {CFBundleIdentifier: "org.example.game", CFBundleVersion: "1.2",
//  UISupportedInterfaceOrientations: [Portrait, LandscapeLeft],
//  UIApplicationExitsOnSuspend: false, Count: -3, Ratio: 0.5, Blob: <00 01>}.
constexpr const char* kBinaryInfoPlist =
    "62706c6973743030d70102030405060708090a0d0e0f105f1012434642756e646c654964656e7469666965725f"
    "100f434642756e646c6556657273696f6e5f10205549537570706f72746564496e746572666163654f7269656e"
    "746174696f6e735f101b55494170706c69636174696f6e45786974734f6e53757370656e6455436f756e745552"
    "6174696f54426c6f625f10106f72672e6578616d706c652e67616d6553312e32a20b0c5f101e5549496e746572"
    "666163654f7269656e746174696f6e506f7274726169745f10235549496e746572666163654f7269656e746174"
    "696f6e4c616e6473636170654c6566740813fffffffffffffffd233fe000000000000042000100080017002c00"
    "3e0061007f0085008b009000a300a700aa00cb00f100f200fb0104000000000000020100000000000000110000"
    "0000000000000000000000000107";

// Turns two digits at a time into one byte, so "6270" gives 0x62 and 0x70. A single digit left at
// the end is ignored, and a pair that does not start with a hex digit makes std::stoi throw.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

TEST(Bundle, ReadsAnXmlInfoPlist) {
    testing::TempDir app;
    app.write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleURLTypes</key>
  <array><dict><key>CFBundleURLSchemes</key><array><string>mygame</string></array></dict></array>
  <key>UIApplicationExitsOnSuspend</key><true/>
</dict></plist>)");
    // The capture starts before the Bundle exists, as loading happens in the constructor and its
    // messages would otherwise be missed.
    testing::LogCapture log;
    const Bundle bundle(app.path().string());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(bundle.bundlePath(), app.path().string());
    // Only top-level keys count: CFBundleURLSchemes sits in a nested dictionary and does not make
    // this 3.
    EXPECT_EQ(bundle.infoDictionary().size(), 2u);
    EXPECT_EQ(*bundle.objectForInfoDictionaryKey("UIApplicationExitsOnSuspend"), Value(true));
    const Value* types = bundle.objectForInfoDictionaryKey("CFBundleURLTypes");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->asList().at(0), Value(Dictionary{{"CFBundleURLSchemes", List{"mygame"}}}));
    // An absent key gives a null pointer, so callers must test the result before they dereference
    // it, as is done for the types above.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), nullptr);
}

TEST(Bundle, ReadsABinaryInfoPlist) {
    testing::TempDir app;
    app.write("Info.plist", fromHex(kBinaryInfoPlist));
    const Bundle bundle(app.path().string());
    // The whole dictionary is compared at once, so an extra or lost key fails as well as a wrong
    // value. The entries cover text, a list, a boolean, a negative integer, a real number and raw
    // bytes.
    const Value expected(Dictionary{
        {"CFBundleIdentifier", "org.example.game"},
        {"CFBundleVersion", "1.2"},
        {"UISupportedInterfaceOrientations",
         List{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}},
        {"UIApplicationExitsOnSuspend", false},
        {"Count", -3},
        {"Ratio", 0.5},
        {"Blob", Bytes{0, 1}},
    });
    EXPECT_EQ(Value(bundle.infoDictionary()), expected);
}

TEST(Bundle, BoolForInfoDictionaryKeyReadsBooleansNumbersAndTexts) {
    testing::TempDir app;
    app.write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>yes</key><true/> <key>no</key><false/>
  <key>one</key><integer>1</integer> <key>zero</key><integer>0</integer>
  <key>text</key><string>YES</string> <key>word</key><string>nope</string>
  <key>list</key><array/>
</dict></plist>)");
    const Bundle bundle(app.path().string());
    // Three outcomes are kept apart: true, false, and no answer. A text that is not a yes, such as
    // "nope", reads as false, but a list has no reading as a boolean and gives nullopt, just as an
    // absent key does.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"yes", true},  {"no", false},   {"one", true},         {"zero", false},
        {"text", true}, {"word", false}, {"list", std::nullopt}, {"absent", std::nullopt},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(bundle.boolForInfoDictionaryKey(key), expected) << key;
    }
}

TEST(Bundle, MissingOrBadInfoPlistGivesAnEmptyDictionaryAndOneLine) {
    // A content of nullopt means the file is not written at all, while "" writes a file of zero
    // bytes; the two lead to different messages.
    const struct {
        const char* what;
        std::optional<std::string> content;
        const char* expectedFragment;
    } cases[] = {
        {"missing", std::nullopt, "No Info.plist"},
        {"malformed", "<plist><dict><key>a</key>", "unreadable"},
        {"empty", "", "unreadable"},
        {"not a dictionary", "<plist><array/></plist>", "does not hold a dictionary"},
    };
    for (const auto& c : cases) {
        testing::TempDir app;
        if (c.content) {
            app.write("Info.plist", *c.content);
        }
        testing::LogCapture log;
        const Bundle bundle(app.path().string());
        EXPECT_TRUE(bundle.infoDictionary().empty()) << c.what;
        // This must be an ASSERT, because the checks below index the first line and would read
        // past the end of an empty log.
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_NE(log.lines()[0].find(c.expectedFragment), std::string::npos) << log.lines()[0];
        // The message has to name the folder, so that a reader of the log can tell which bundle is
        // affected.
        EXPECT_NE(log.lines()[0].find(app.path().string()), std::string::npos) << log.lines()[0];
    }
}

TEST(Bundle, PathForResourceFindsFilesAndFoldersInsideTheBundleOnly) {
    // The bundle is a subfolder here, with a real file beside it. A path that climbs out would
    // find that file, so a refusal proves the boundary and not just a missing file.
    testing::TempDir root;
    root.write("outside.txt", "x");
    root.write("app/Info.plist", "<plist><dict/></plist>");
    root.write("app/www/index.html", "<html/>");
    root.write("app/www/levels/one.json", "{}");
    root.write("app/MLTStatusBar.bundle/icon.png", "png");
    const std::string app = (root / "app").string();
    const Bundle bundle(app);

    const struct {
        const char* name;
        const char* type;
        const char* directory;
        std::optional<std::string> expected;
    } cases[] = {
        {"index", "html", "www", app + "/www/index.html"},
        {"index.html", "", "www", app + "/www/index.html"},
        {"index", ".html", "www/", app + "/www/index.html"},
        {"one.json", "", "www/levels", app + "/www/levels/one.json"},
        {"www", "", "", app + "/www"},
        {"icon.png", "", "MLTStatusBar.bundle", app + "/MLTStatusBar.bundle/icon.png"},
        {"index.html", "", "www/levels/..", app + "/www/index.html"},
        {"missing", "html", "www", std::nullopt},
        {"index.html", "", "", std::nullopt},
        {"", "", "www", std::nullopt},
        {"outside", "txt", "..", std::nullopt},
        {"../outside.txt", "", "", std::nullopt},
        {"outside.txt", "", "www/../..", std::nullopt},
        {"/etc/hostname", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle.pathForResource(c.name, c.type, c.directory), c.expected)
            << c.name << " / " << c.type << " / " << c.directory;
    }
}

}  // namespace
}  // namespace marlet
