/*
 * Checks that a plugin looks for its localized strings and images in a bundle named after its own
 * class, here EchoPlugin.bundle. The simulated platform supplies the files, the locale and the
 * images.
 */
#include <gtest/gtest.h>

#include "bridge/plugin.h"
#include "bridge_host_fixture.h"
#include "platform/image.h"

namespace marlet::testing {
namespace {

using PluginResourcesTest = BridgeTest;

TEST_F(PluginResourcesTest, LocalizedStringsComeFromTheBundleNamedAfterTheClass) {
    sim.writeBundleFile("EchoPlugin.bundle/fr.lproj/Localizable.strings",
                        R"(<?xml version="1.0"?><plist version="1.0"><dict>)"
                        R"(<key>start</key><string>Démarrer</string></dict></plist>)");
    sim.locale().setLocaleIdentifier("fr_FR");
    EXPECT_EQ(echo->pluginLocalizedString("start"), "Démarrer");
    EXPECT_EQ(echo->pluginLocalizedString("stop"), "stop") << "no fallback text: the key";
    // No English strings file was written, so the same key now comes back untranslated. The lookup
    // must follow the current locale and not keep the French text.
    sim.locale().setLocaleIdentifier("en_US");
    EXPECT_EQ(echo->pluginLocalizedString("start"), "start");
}

TEST_F(PluginResourcesTest, ImageResourcesComeFromTheBundleNamedAfterTheClass) {
    sim.views().addImage("EchoPlugin.bundle/icon.png", {29, 29});
    auto icon = echo->pluginImageResource("icon.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (Size{29, 29}));
    EXPECT_FALSE(echo->pluginImageResource("other.png"));
    // The failed lookup did ask for the image inside the plugin's bundle, so the name was not
    // tried as given.
    EXPECT_EQ(sim.views().imageRequests().back(), "EchoPlugin.bundle/other.png");
}

}  // namespace
}  // namespace marlet::testing
