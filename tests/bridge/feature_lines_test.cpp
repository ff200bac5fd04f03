#include "bridge/feature_lines.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

// Names are matched as the runtime matches feature names; the lines keep the name as the
// page writes it.
TEST(FeatureLines, MarletsOwnPluginsByNameInAnyCaseOthersWithAPlaceholder) {
    EXPECT_EQ(featureLinesFor("device"),
              "<feature name=\"Device\"><param name=\"ios-package\" value=\"MLTDevice\" />"
              "</feature>");
    EXPECT_EQ(featureLinesFor("STATUSBAR"),
              "<feature name=\"StatusBar\"><param name=\"ios-package\" value=\"MLTStatusBar\" />"
              "<param name=\"onload\" value=\"true\" /></feature>");
    EXPECT_EQ(featureLinesFor("Camera"),
              "<feature name=\"Camera\"><param name=\"ios-package\" value=\"YOUR_PLUGIN_CLASS\" "
              "/></feature> (Marlet has no plugin of that name)");
}

}  // namespace
}  // namespace marlet
