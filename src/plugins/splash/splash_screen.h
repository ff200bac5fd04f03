#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bridge/plugin.h"
#include "foundation/notification_center.h"
#include "foundation/preferences.h"
#include "platform/activity_indicator_view.h"
#include "platform/affine_transform.h"
#include "platform/geometry.h"
#include "plugins/splash/device_kind.h"

namespace marlet {

class ImageView;
class MLTInvokedUrlCommand;
class View;

// Covers the main view with the launch image while the page loads, with a spinner if wanted,
// and removes it after the page has loaded (after a delay, with a fade) or when the page asks.
// Touches to the view are off and autorotation is limited while it shows. Made at start-up
// (config.xml's onload), so that it shows before the first page loads.
class MLTSplashScreen : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // The longest time the splash is timed for: the longest timer a main loop sets, 2^32 - 1
    // milliseconds (about 49.7 days).
    static constexpr double kLongestMilliseconds = 4294967295.0;

    // The settings that time the hiding, as read from the preferences.
    struct Timing {
        bool fade = true;
        // As written (below 30 it counts in seconds), within 0 and the longest time.
        double fadeDuration = 500;
        // Within 0 and the longest time; none when longer: the splash stays until hidden.
        std::optional<double> delay = 3000;
        // AutoHideSplashScreen is present and false.
        bool manual = false;
    };

    // Where the image goes in the view.
    struct Layout {
        AffineTransform transform;
        Rect frame;
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    void pluginInitialize() override;

    // Page actions; the arguments are ignored and nothing is answered.
    void show(const MLTInvokedUrlCommand& command);
    void hide(const MLTInvokedUrlCommand& command);

    void pageDidLoad(const Notification& notification);
    void setVisible(bool visible) { setVisibleAndForce(visible, false); }
    void setVisibleAndForce(bool visible, bool force);
    void createViews();
    void hideViews();
    void destroyViews();
    MLTDeviceKind getCurrentDevice() const;
    bool isUsingMLTLaunchScreen() const;
    // The name of the launch image for the orientation, the controller's supported
    // orientations and the device.
    std::string getImageName(int orientation, std::uint32_t supportedOrientations,
                             const MLTDeviceKind& device) const;
    int getCurrentOrientation() const;
    void updateImage();
    void updateBounds();

    bool visible() const { return visible_; }
    bool destroyed() const { return destroyed_; }
    const std::optional<std::string>& curImageName() const { return curImageName_; }
    const std::shared_ptr<View>& imageView() const { return imageView_; }
    const std::shared_ptr<View>& activityView() const { return activityView_; }

    // Pure rules.
    static MLTDeviceKind deviceKind(std::optional<int> interfaceIdiom, Size screen, double scale);
    // The image name from the base name (the information dictionary's UILaunchImageFile without
    // its extension, "Default" without one).
    static std::string launchImageName(std::string base, int orientation,
                                       std::uint32_t supportedOrientations,
                                       const MLTDeviceKind& device);
    // The timing the preferences give, each number brought within what can be timed.
    static Timing timingFromSettings(const Preferences& settings);
    // The fade's length in milliseconds: 0 without fading.
    static double fadeMilliseconds(const Timing& timing);
    // How long the splash waits before it fades: whole seconds, never negative; none when it
    // waits to be hidden.
    static std::optional<std::chrono::seconds> hideWait(const Timing& timing, bool force);
    // "whiteLarge", "white", anything else gray.
    static ActivityIndicatorStyle indicatorStyle(const std::optional<std::string>& name);
    // The image covers the view keeping its aspect ratio, turned a quarter on phones whose bar
    // lies sideways; an image exactly the screen's size is left as it is.
    static Layout imageLayout(Size image, Size screen, Size view, int statusBarOrientation,
                              const MLTDeviceKind& device, bool systemBefore7,
                              double statusBarHeight);

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    Timing readTiming() const;
    ImageView* imageRole() const;

    std::shared_ptr<View> activityView_;
    std::shared_ptr<View> imageView_;
    std::optional<std::string> curImageName_;
    bool visible_ = false;
    bool destroyed_ = false;
    NotificationCenter::Token pageLoadObserver_;
};

}  // namespace marlet
