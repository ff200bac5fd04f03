/*
 * Runs small widget documents through readXml into an MLTConfigCheck and compares the resulting
 * findings, word for word, with what a user should be told. The check is the reader's handler: it
 * gathers findings while the document is read and hands them over afterwards. One test pins the
 * messages for mistakes, one pins the spellings that must stay silent, and the last calls the
 * name-suggestion helper directly.
 */
#include "shell/config_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_reader.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Wraps the body in a widget root, since an XML document needs exactly one root element. A read
// that does not complete marks the test as failed but still returns whatever was found, so the
// caller's comparison is reported too.
std::vector<std::string> findingsOf(const std::string& body) {
    MLTConfigCheck check;
    EXPECT_EQ(readXml("<widget id=\"a.b\">" + body + "</widget>", check), XmlReadResult::Completed);
    return check.findings();
}

// Needed in the clean configuration below: choosing MLTWKWebViewEngine without this feature is
// itself a finding, as the last typo case shows.
const std::string kFilter =
    R"(<feature name="IntentAndNavigationFilter"><param name="ios-package" )"
    R"(value="MLTIntentAndNavigationFilter" /><param name="onload" value="true" /></feature>)";

// The usual typos, each found with what the runtime makes of it and the nearest known name.
TEST(ConfigCheckTest, TyposAreFoundWithTheNearestNameAndHowTheyRead) {
    const struct {
        std::string xml;
        std::string finding;
    } cases[] = {
        {R"(<contnet src="index.html" />)",
         "config.xml: unknown element <contnet>, ignored (did you mean content?)"},
        {R"(<preference name="SplashScreenDelya" value="1000" />)",
         "config.xml: unknown preference 'SplashScreenDelya', ignored (did you mean "
         "SplashScreenDelay?)"},
        {R"(<preference name="Orientation" value="portrait" />)",
         "config.xml: unknown preference 'Orientation', ignored"},
        {R"(<preference name="BackgroundColor" value="navy-ish" />)",
         "config.xml: BackgroundColor=\"navy-ish\" is not a colour (#RGB, #RRGGBB or "
         "#AARRGGBB): no colour is set"},
        {R"(<preference name="statusbarstyle" value="lightcontnet" />)",
         "config.xml: StatusBarStyle=\"lightcontnet\" is not default, lightcontent, "
         "blacktranslucent or blackopaque (did you mean lightcontent?)"},
        {R"(<preference name="AutoHideSplashScreen" value="ture" />)",
         "config.xml: AutoHideSplashScreen=\"ture\" is not true or false (it reads as true)"},
        {R"(<preference name="FadeSplashScreenDuration" value="fast" />)",
         "config.xml: FadeSplashScreenDuration=\"fast\" is not a number (it reads as 0)"},
        {R"(<preference name="iosExtraFileSystems" value="library,photos" />)",
         "config.xml: iosExtraFileSystems=\"library,photos\" names photos, which is not one of "
         "library, library-nosync, documents, documents-nosync, cache, bundle or root"},
        {R"(<preference name="MarletWebViewEngine" value="MLTWKWebViewEngine" />)",
         "config.xml: no IntentAndNavigationFilter feature: without a plugin that judges "
         "navigations only file URLs load, and the modern engine's start page on the local "
         "server does not. Add <feature name=\"IntentAndNavigationFilter\"><param "
         "name=\"ios-package\" value=\"MLTIntentAndNavigationFilter\" /><param name=\"onload\" "
         "value=\"true\" /></feature> and <allow-navigation href=\"http://localhost:8080/*\" />"},
    };
    // ElementsAre with one string demands exactly one finding, so a case also fails if its mistake
    // sets off a second message.
    for (const auto& c : cases) {
        EXPECT_THAT(findingsOf(c.xml), ElementsAre(c.finding)) << c.xml;
    }
}

// Covers the tolerated variations: preference names and values in another case, YES as a boolean,
// a colour with alpha digits, and a space after a comma in the file system list. A check made
// stricter than this would report working configurations.
TEST(ConfigCheckTest, WhatMarletReadsAsMeantIsNotAFinding) {
    EXPECT_THAT(
        findingsOf(R"(<name>Game</name><content src="index.html" />)"
                   R"(<preference name="MarletWebViewEngine" value="MLTWKWebViewEngine" />)" +
                   kFilter +
                   R"(<allow-navigation href="http://localhost:8080/*" />)"
                   R"(<preference name="BACKGROUNDCOLOR" value="#FF1B2838" />)"
                   R"(<preference name="StatusBarStyle" value="LightContent" />)"
                   R"(<preference name="DisallowOverscroll" value="YES" />)"
                   R"(<preference name="SplashScreenDelay" value="2500" />)"
                   R"(<preference name="iosExtraFileSystems" value="library, cache,bundle" />)"
                   R"(<preference name="TopActivityIndicator" value="whiteLarge" />)"
                   R"(<preference name="AppendUserAgent" value="Lanes/1.0" />)"),
        IsEmpty());
}

// The comparison ignores case but the answer keeps the spelling of the known list:
// "splashscreendelya" has two letters swapped and yields "SplashScreenDelay". "Fullscreen" shares
// an ending with "FadeSplashScreen" yet is too far off, and an empty name gets no suggestion.
TEST(ConfigCheckTest, NearestNameIsOnlyForTypos) {
    const std::vector<std::string_view> known = {"SplashScreenDelay", "FadeSplashScreen"};
    EXPECT_EQ(nearestName("splashscreendelya", known), "SplashScreenDelay");
    EXPECT_EQ(nearestName("FadeSplashScrene", known), "FadeSplashScreen");
    EXPECT_EQ(nearestName("Fullscreen", known), "");
    EXPECT_EQ(nearestName("", known), "");
}

}  // namespace
}  // namespace marlet
