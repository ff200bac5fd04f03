/*
 * Stores settings as text in a Preferences object and reads them back as string, bool or float.
 * Key case does not matter for writing or reading. The typed readers return the caller's default
 * when the key is absent; text that is present is converted, even if it is empty or not a number.
 */
#include "foundation/preferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace marlet {
namespace {

TEST(PreferencesTest, KeysAreCaseInsensitive) {
    Preferences settings;
    setMarletSetting(settings, "#FF0000", "BackgroundColor");
    setMarletSetting(settings, "lightcontent", "STATUSBARSTYLE");
    setMarletSetting(settings, "0", "StatusBarStyle");
    // Three writes leave two entries: the second StatusBarStyle write replaces the value stored
    // under STATUSBARSTYLE instead of adding a key.
    EXPECT_EQ(settings.size(), 2U);
    for (const char* key : {"backgroundcolor", "BACKGROUNDCOLOR", "BackgroundColor"}) {
        EXPECT_EQ(marletSettingForKey(settings, key), "#FF0000") << key;
    }
    EXPECT_EQ(marletSettingForKey(settings, "statusbarstyle"), "0");
    EXPECT_EQ(marletSettingForKey(settings, "Missing"), std::nullopt);
}

TEST(PreferencesTest, BoolSettingReadsStoredTextOrFallsBack) {
    // Columns are stored text, default and expected result. Where text is stored, the default is
    // the opposite of the expected result, so returning the default by mistake would fail. Empty
    // text counts as stored and reads as false.
    const std::vector<std::tuple<std::optional<std::string>, bool, bool>> cases = {
        {"true", false, true},      {"1", false, true},           {"YES", false, true},
        {"false", true, false},     {"0", true, false},           {"", true, false},
        {std::nullopt, true, true}, {std::nullopt, false, false},
    };
    for (const auto& [stored, defaultValue, expected] : cases) {
        Preferences settings;
        if (stored)
            setMarletSetting(settings, *stored, "DisallowOverscroll");
        EXPECT_EQ(marletBoolSettingForKey(settings, "disallowoverscroll", defaultValue), expected)
            << stored.value_or("(none)");
    }
}

TEST(PreferencesTest, FloatSettingReadsStoredTextOrFallsBack) {
    Preferences settings;
    setMarletSetting(settings, "2.5", "FadeSplashScreenDuration");
    setMarletSetting(settings, "slow", "SplashScreenDelay");
    EXPECT_EQ(marletFloatSettingForKey(settings, "FadeSplashScreenDuration", 1.0), 2.5);
    // Text that is no number gives 0.0, not the default of 3000.0; the default is for absent keys,
    // as with MinimumFontSize.
    EXPECT_EQ(marletFloatSettingForKey(settings, "SplashScreenDelay", 3000.0), 0.0);
    EXPECT_EQ(marletFloatSettingForKey(settings, "MinimumFontSize", 12.0), 12.0);
}

}  // namespace
}  // namespace marlet
