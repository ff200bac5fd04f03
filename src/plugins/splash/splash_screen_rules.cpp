// MLTSplashScreen: the rules that take plain values (device kind, image name, timing, layout).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "plugins/splash/splash_screen.h"

namespace marlet {
namespace {

constexpr int kIdiomPhone = 0;
constexpr int kIdiomPad = 1;
// Bits of the supported-orientations mask.
constexpr std::uint32_t kPortraitBits = 2 | 4;
// A bit's position is the orientation's number: upright 1 and 2 give 2 and 4, sideways 3 and 4
// give 8 and 16.
constexpr std::uint32_t kLandscapeBits = 8 | 16;
// A fade duration below this counts in seconds.
constexpr double kFadeSecondsLimit = 30;

bool isLandscape(int orientation) {
    return orientation == 3 || orientation == 4;
}

bool isPortrait(int orientation) {
    return orientation == 1 || orientation == 2;
}

}  // namespace

MLTDeviceKind MLTSplashScreen::deviceKind(std::optional<int> interfaceIdiom, Size screen,
                                          double scale) {
    MLTDeviceKind device;
    device.iPad = interfaceIdiom == kIdiomPad;
    // A missing idiom counts as a phone. An idiom other than 0 and 1 is neither kind, so it
    // matches none of the phone sizes either.
    device.iPhone = !interfaceIdiom || *interfaceIdiom == kIdiomPhone;
    // The longer side is the same whichever way the device is held, and dropping the fraction lets
    // it be compared with whole points.
    const auto longer = static_cast<long>(std::max(screen.width, screen.height));
    device.iPhone4 = device.iPhone && longer == 480;
    device.iPhone5 = device.iPhone && longer == 568;
    device.iPhone6 = device.iPhone && longer == 667;
    device.iPhone6Plus = device.iPhone && longer == 736;
    device.retina = scale == 2.0;
    return device;
}

// Adds up to two groups of suffixes: the first only for the base "LaunchImage", the second for any
// base. An iPhone5 gets "LaunchImage-700-568h"; an iPhone6Plus held in orientation 3 with mask 26
// gets "LaunchImage-800-Landscape-736h"; an iPad with a portrait-only mask and the base "Default"
// gets "Default-Portrait".
std::string MLTSplashScreen::launchImageName(std::string base, int orientation,
                                             std::uint32_t supportedOrientations,
                                             const MLTDeviceKind& device) {
    std::string name = std::move(base);
    if (name == "LaunchImage") {
        if (device.iPad || device.iPhone4 || device.iPhone5) {
            name += "-700";
        } else if (device.iPhone6) {
            name += "-800";
        } else if (device.iPhone6Plus) {
            name += "-800";
            if (isPortrait(orientation)) {
                name += "-Portrait";
            }
        }
    }
    const bool portrait = (supportedOrientations & kPortraitBits) != 0;
    const bool landscape = (supportedOrientations & kLandscapeBits) != 0;
    // With both kinds supported the orientation held decides; with one, the mask does.
    const bool landscapeImage = portrait && landscape ? isLandscape(orientation) : landscape;
    if (device.iPhone5) {
        name += "-568h";
    } else if (device.iPhone6) {
        name += "-667h";
    } else if (device.iPhone6Plus) {
        if (landscapeImage) {
            name += "-Landscape";
        }
        name += "-736h";
    } else if (device.iPad) {
        name += landscapeImage ? "-Landscape" : "-Portrait";
    }
    return name;
}

MLTSplashScreen::Timing MLTSplashScreen::timingFromSettings(const Preferences& settings) {
    // Numbers may be negative, huge or infinite; NaN fails every comparison and reads as 0.
    const auto within = [](double value) {
        return value > 0 ? std::min(value, kLongestMilliseconds) : 0.0;
    };
    Timing timing;
    timing.fade = marletBoolSettingForKey(settings, "FadeSplashScreen", true);
    timing.fadeDuration =
        within(marletFloatSettingForKey(settings, "FadeSplashScreenDuration", 500));
    const double delay = marletFloatSettingForKey(settings, "SplashScreenDelay", 3000);
    // The limit is tested before clamping, because within would turn an endless delay into the
    // longest timer instead of none.
    timing.delay = delay > kLongestMilliseconds ? std::nullopt : std::optional(within(delay));
    timing.manual = !marletBoolSettingForKey(settings, "AutoHideSplashScreen", true);
    return timing;
}

double MLTSplashScreen::fadeMilliseconds(const Timing& timing) {
    if (!timing.fade) {
        return 0;
    }
    // A setting of 15 becomes 15000 ms, while 30 and 500 stay as milliseconds.
    return timing.fadeDuration < kFadeSecondsLimit ? timing.fadeDuration * 1000
                                                   : timing.fadeDuration;
}

std::optional<std::chrono::seconds> MLTSplashScreen::hideWait(const Timing& timing, bool force) {
    const double fade = fadeMilliseconds(timing);
    if (!timing.manual && !force && !timing.delay) {
        return std::nullopt;
    }
    // The delay can be read here because the test above returned for an empty one. The fade is
    // taken off so that it ends about when the delay does; with a delay of 500 and a fade of 3000
    // the result is -2500, which becomes 0 seconds.
    const double wait = timing.manual || force ? fade : *timing.delay - fade;
    // Counted in whole seconds: 2500 ms waits 2 seconds.
    const double seconds = std::trunc(wait / 1000);
    return std::chrono::seconds(seconds > 0 ? static_cast<long>(seconds) : 0);
}

// The match is exact, case included, and an absent name equals neither text.
ActivityIndicatorStyle MLTSplashScreen::indicatorStyle(const std::optional<std::string>& name) {
    if (name == "whiteLarge") {
        return ActivityIndicatorStyle::WhiteLarge;
    }
    if (name == "white") {
        return ActivityIndicatorStyle::White;
    }
    return ActivityIndicatorStyle::Gray;
}

MLTSplashScreen::Layout MLTSplashScreen::imageLayout(Size image, Size screen, Size view,
                                                     int statusBarOrientation,
                                                     const MLTDeviceKind& device,
                                                     bool systemBefore7, double statusBarHeight) {
    Layout layout;
    double width = image.width;
    double height = image.height;
    double y = 0;
    if (isLandscape(statusBarOrientation) && !device.iPad && !device.iPhone6Plus) {
        layout.transform = AffineTransform::rotation(std::numbers::pi / 2);
        // From here on the sizes are those of the turned image, so both the screen comparison and
        // the scaling work on what is seen.
        std::swap(width, height);
    }
    if (screen.width == width && screen.height == height) {
        if (systemBefore7) {
            y -= statusBarHeight;
        }
    } else if (width > 0) {
        // The larger of the two ratios is taken, so no part of the view stays bare. An image of
        // 320 by 480 in a view of 320 by 568 scales by 568 / 480 to about 379 by 568, and the
        // excess width runs past the right edge because x stays 0. An image of zero width skips
        // this and keeps its size.
        const double scale =
            view.width / view.height > width / height ? view.width / width : view.height / height;
        width *= scale;
        height *= scale;
    }
    layout.frame = {0, y, width, height};
    return layout;
}

}  // namespace marlet
