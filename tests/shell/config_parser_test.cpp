/*
 * Reads config.xml text through readXml into an MLTConfigParser and checks what the parser has
 * gathered: settings, the map from feature to plugin class, the start-up list and the start page.
 * Elements take effect in document order as they are read, so later ones can replace or remove
 * earlier ones, and a param counts towards whichever feature is open at that moment. Malformed XML
 * surfaces as a ConfigurationError carrying a position, while elements lacking a name are merely
 * logged and skipped.
 */
#include "shell/config_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shell/configuration_error.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Puts the body inside a widget root after an XML declaration and returns the filled parser by
// value, so a test can inspect it once the document text is gone.
MLTConfigParser parse(std::string_view body) {
    MLTConfigParser parser;
    const std::string document =
        "<?xml version='1.0' encoding='utf-8'?>\n<widget>" + std::string(body) + "</widget>";
    EXPECT_EQ(readXml(document, parser), XmlReadResult::Completed);
    return parser;
}

TEST(ConfigParserTest, PreferencesAreKeyedByLowerCasedName) {
    const auto parser = parse(R"(
        <preference name="BackgroundColor" value="0xFF000000"/>
        <preference name="DisallowOverscroll" value="true"/>
        <preference name="DISALLOWOVERSCROLL" value="false"/>
        <preference name="ÉcranLarge" value=" Spaced Value "/>)");
    // Names are lower-cased beyond ASCII, as É shows, while values keep their case and spaces. The
    // two spellings of DisallowOverscroll share one key, so the later "false" replaces "true".
    EXPECT_THAT(parser.settings(), ElementsAre(Pair("backgroundcolor", "0xFF000000"),
                                               Pair("disallowoverscroll", "false"),
                                               Pair("écranlarge", " Spaced Value ")));
}

TEST(ConfigParserTest, PreferenceWithoutValueRemovesTheEarlierOne) {
    const auto parser = parse(R"(
        <preference name="SplashScreenDelay" value="3000"/>
        <preference name="splashscreendelay"/>
        <preference name="Empty" value=""/>)");
    // A missing value attribute erases the earlier entry, even one written in another case,
    // whereas an empty value is stored as an empty string. The two must not be treated alike.
    EXPECT_THAT(parser.settings(), ElementsAre(Pair("empty", "")));
}

// An enclosing feature does not scope a preference: the key is the bare preference name, without
// "statusbar" in it.
TEST(ConfigParserTest, PreferenceInsideAFeatureIsGlobal) {
    const auto parser = parse(R"(
        <feature name="StatusBar">
            <preference name="StatusBarStyle" value="lightcontent"/>
        </feature>)");
    EXPECT_THAT(parser.settings(), ElementsAre(Pair("statusbarstyle", "lightcontent")));
}

TEST(ConfigParserTest, FeatureMapsToItsIosPackageClass) {
    const auto parser = parse(R"(
        <feature name="Device"><param name="ios-package" value="MLTDevice"/></feature>
        <feature name="Console">
            <param name="iOS-Package" value="MLTOldLogger"/>
            <param name="ios-package" value="MLTLogger"/>
        </feature>
        <feature name="Gone">
            <param name="ios-package" value="MLTGone"/>
            <param name="ios-package"/>
        </feature>)");
    // Console keeps the later of its two params, which also shows that the param name is matched
    // without regard to case. Gone loses its class again because its second param has no value.
    // The entries are expected in key order, not document order.
    EXPECT_THAT(parser.pluginsDict(),
                ElementsAre(Pair("console", "MLTLogger"), Pair("device", "MLTDevice")));
    EXPECT_THAT(parser.startupPluginNames(), IsEmpty());
}

TEST(ConfigParserTest, OnloadParams) {
    // Each param sits alone in a feature named "f"; the expected number of times "f" is
    // appended to the start-up list.
    const std::vector<std::tuple<std::string, std::size_t>> cases = {
        {R"(<param name="onload" value="true"/>)", 1},
        {R"(<param name="ONLOAD" value="true"/>)", 1},
        {R"(<param name="onload" value="TRUE"/>)", 0},
        {R"(<param name="onload" value="false"/>)", 0},
        {R"(<param name="onload"/>)", 0},
        {R"(<param name="ios-package" value="MLTF" onload="true"/>)", 1},
        {R"(<param name="ios-package" value="MLTF" onload="TrUe"/>)", 1},
        {R"(<param name="ios-package" value="MLTF" onload="yes"/>)", 0},
        {R"(<param name="anything" onload="true"/>)", 1},
        {R"(<param name="onload" value="true" onload="true"/>)", 1},
        {R"(<param name="onload" value="true"/><param name="ios-package" value="MLTF" onload="true"/>)",
         2},
    };
    for (const auto& [params, times] : cases) {
        const auto parser = parse(R"(<feature name="F">)" + params + "</feature>");
        // The parentheses matter: they build a vector of `times` copies of "f", which is an empty
        // list for 0.
        EXPECT_EQ(parser.startupPluginNames(), std::vector<std::string>(times, "f")) << params;
    }
}

// "Splash" and "splash" become the same name yet both stay in the list, so code that walks it must
// cope with a repeated entry.
TEST(ConfigParserTest, StartupListKeepsDocumentOrderAndDuplicates) {
    const auto parser = parse(R"(
        <feature name="Splash"><param name="onload" value="true"/></feature>
        <feature name="IntentAndNavigationFilter">
            <param name="ios-package" value="MLTIntentAndNavigationFilter"/>
            <param name="onload" value="true"/>
        </feature>
        <feature name="splash"><param name="onload" value="true"/></feature>)");
    EXPECT_THAT(parser.startupPluginNames(),
                ElementsAre("splash", "intentandnavigationfilter", "splash"));
}

// One param comes before any feature and one after a feature has closed. The second would
// overwrite MLTA, or add "a" to the start-up list, if the closing tag did not clear the open
// feature.
TEST(ConfigParserTest, ParamOutsideAFeatureIsIgnored) {
    const auto parser = parse(R"(
        <param name="ios-package" value="MLTBefore" onload="true"/>
        <feature name="A"><param name="ios-package" value="MLTA"/></feature>
        <param name="ios-package" value="MLTAfter" onload="true"/>)");
    EXPECT_THAT(parser.pluginsDict(), ElementsAre(Pair("a", "MLTA")));
    EXPECT_THAT(parser.startupPluginNames(), IsEmpty());
}

// There is one open feature, not a stack. Inner takes the place of Outer, and Inner's end tag
// leaves none open, so the MLTOuter param belongs to nothing. A feature without a name likewise
// records no class for its param.
TEST(ConfigParserTest, AFeatureReplacesTheOpenOneAndAnyFeatureEndClosesIt) {
    const auto parser = parse(R"(
        <feature name="Outer">
            <feature name="Inner"><param name="ios-package" value="MLTInner"/></feature>
            <param name="ios-package" value="MLTOuter"/>
        </feature>
        <feature><param name="ios-package" value="MLTNameless"/></feature>)");
    EXPECT_THAT(parser.pluginsDict(), ElementsAre(Pair("inner", "MLTInner")));
}

TEST(ConfigParserTest, LastContentWinsAndContentWithoutSrcLeavesNone) {
    EXPECT_EQ(parse(R"(<content src="index.html"/><content src="game.html?level=2"/>)").startPage(),
              "game.html?level=2");
    EXPECT_EQ(parse(R"(<feature name="x"><content src="in-feature.html"/></feature>)").startPage(),
              "in-feature.html");
    // A content element without src clears the earlier page instead of leaving "index.html" in
    // force.
    EXPECT_EQ(parse(R"(<content src="index.html"/><content/>)").startPage(), std::nullopt);
    EXPECT_EQ(parse("").startPage(), std::nullopt);
}

// Element names are matched exactly, unlike preference and param names: a capital letter or a
// namespace prefix makes an element unknown to the parser. Access and navigation rules leave these
// results untouched as well.
TEST(ConfigParserTest, OtherElementsAndOtherCasesAreIgnored) {
    const auto parser = parse(R"(
        <access origin="*"/>
        <allow-navigation href="https://example.org/*"/>
        <allow-intent href="tel:*"/>
        <Preference name="Upper" value="1"/>
        <w:preference xmlns:w="urn:x" name="Prefixed" value="1"/>
        <Feature name="Upper"><param name="ios-package" value="MLTUpper"/></Feature>
        <CONTENT src="upper.html"/>
        <name>Game</name>)");
    EXPECT_THAT(parser.settings(), IsEmpty());
    EXPECT_THAT(parser.pluginsDict(), IsEmpty());
    EXPECT_EQ(parser.startPage(), std::nullopt);
}

TEST(ConfigParserTest, PreferenceOrParamWithoutNameIsSkippedWithALogLine) {
    testing::LogCapture log;
    const auto parser = parse(R"(
        <preference value="orphan"/>
        <feature name="Device">
            <param value="MLTDevice" onload="true"/>
            <param name="ios-package" value="MLTDevice"/>
        </feature>)");
    EXPECT_THAT(parser.settings(), IsEmpty());
    EXPECT_THAT(parser.pluginsDict(), ElementsAre(Pair("device", "MLTDevice")));
    EXPECT_THAT(parser.startupPluginNames(), IsEmpty());
    // The nameless param is dropped whole, so its onload attribute does not start the feature
    // either. The log line gives the feature's lower-cased name, not the spelling in the document.
    EXPECT_THAT(log.lines(),
                ElementsAre("config.xml: ignoring a preference without a name.",
                            "config.xml: ignoring a param without a name in feature 'device'."));
}

TEST(ConfigParserTest, MalformedXmlIsAFatalErrorWithLineAndColumn) {
    // Lines and columns count from 1. In the first case column 3 is the name after "</" on the
    // fourth line; in the second, column 32 is where the repeated name attribute begins; for
    // "a&b", column 26 is the quote that ends the unfinished reference. A document that stops too
    // early is reported just past its last character, so "<widget>" gives column 9.
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"<widget>\n  <preference name=\"a\" value=\"1\"/>\n  <feature name=\"x\">\n</widget>",
         "config.xml parse error line 4 col 3: mismatched tag"},
        {"<widget>\n<preference name=\"a\" value=\"1\" name=\"b\"/>\n</widget>",
         "config.xml parse error line 2 col 32: duplicate attribute"},
        {"<widget><content src=\"a&b\"/></widget>", "config.xml parse error line 1 col 26: not well-formed (invalid token)"},
        {"", "config.xml parse error line 1 col 1: no element found"},
        {"<widget>", "config.xml parse error line 1 col 9: no element found"},
        {"<widget></widget><widget/>", "config.xml parse error line 1 col 18: junk after document element"},
        {"<?xml version='1.0' encoding='utf-8'?>\n<widget>\xC3\x28</widget>",
         "config.xml parse error line 2 col 9: not well-formed (invalid token)"},
    };
    for (const auto& [document, message] : cases) {
        MLTConfigParser parser;
        try {
            readXml(document, parser);
            ADD_FAILURE() << "no error for: " << document;
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(error.what(), message) << document;
        }
    }
}

// Reading has no rollback: a caller that catches the error holds a parser with the settings read
// up to that point.
TEST(ConfigParserTest, ElementsBeforeTheErrorAreApplied) {
    MLTConfigParser parser;
    EXPECT_THROW(readXml(R"(<widget><preference name="Kept" value="1"/><oops></widget>)", parser),
                 ConfigurationError);
    EXPECT_THAT(parser.settings(), ElementsAre(Pair("kept", "1")));
}

}  // namespace
}  // namespace marlet
