/*
 * Builds config.xml advice as text from a fixed table of built-in plugins, searched row by row
 * until a name matches. Nothing is registered or loaded here, so the table affects only the
 * wording.
 */
#include "bridge/feature_lines.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "foundation/text_rules.h"

namespace marlet {
namespace {

// Marlet's plugins: the feature name the page calls, its class, whether it starts at launch
// (as `marlet create` writes them).
struct StandardFeature {
    std::string_view name;
    std::string_view className;
    bool onload;
};

// The size is written out: a row too many fails to compile, but a row too few leaves one with
// empty strings, which an empty service name would match.
constexpr std::array<StandardFeature, 12> kStandardFeatures = {{
    {"Console", "MLTLogger", false},
    {"Device", "MLTDevice", false},
    {"File", "MLTFile", false},
    {"SplashScreen", "MLTSplashScreen", true},
    {"StatusBar", "MLTStatusBar", true},
    {"ScreenOrientation", "MLTOrientation", false},
    {"AudioRoute", "AudioRoute", false},
    {"InAppRatingsReview", "InAppRatingsReview", false},
    {"LocalStorage", "MLTLocalStorage", false},
    {"IntentAndNavigationFilter", "MLTIntentAndNavigationFilter", true},
    {"HandleOpenUrl", "MLTHandleOpenURL", true},
    {"GestureHandler", "MLTGestureHandler", true},
}};

}  // namespace

std::string featureLinesFor(std::string_view service) {
    const std::string wanted = lowercaseString(service);
    for (const StandardFeature& feature : kStandardFeatures) {
        // The table's spelling is printed, not the caller's: "splashscreen" gives
        // name="SplashScreen".
        if (lowercaseString(feature.name) == wanted) {
            return fmt::format(
                "<feature name=\"{}\"><param name=\"ios-package\" value=\"{}\" />{}</feature>",
                feature.name, feature.className,
                feature.onload ? "<param name=\"onload\" value=\"true\" />" : "");
        }
    }
    // The remark in parentheses is part of the returned text, after the element.
    return fmt::format(
        "<feature name=\"{}\"><param name=\"ios-package\" value=\"YOUR_PLUGIN_CLASS\" /></feature> "
        "(Marlet has no plugin of that name)",
        service);
}

}  // namespace marlet
