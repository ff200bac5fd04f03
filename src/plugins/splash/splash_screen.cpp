/*
 * Covers the controller's view with a launch image and a spinner from plugin start, and removes
 * them after the page-load notification or at the page's request. Both ways go through
 * setVisibleAndForce, which builds the views, or tears them down at once or after a timer and a
 * fade. While the views exist, a frame observer on the parent view picks the image and lays it out
 * again. createViews and destroyViews are a pair: the second gives back the touches, autorotation
 * and frame observer that the first took. Timing, naming and layout come from static rules that
 * are fed plain values here.
 */
#include "plugins/splash/splash_screen.h"

#include <filesystem>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/preferences.h"
#include "foundation/text_rules.h"
#include "platform/activity_indicator_view.h"
#include "platform/application.h"
#include "platform/device.h"
#include "platform/image_view.h"
#include "platform/status_bar.h"
#include "platform/view.h"
#include "platform/view_factory.h"
#include "platform/window.h"
#include "shell/app_delegate.h"
#include "shell/view_controller.h"

namespace marlet {
namespace {

// Flexible left, right, top and bottom margins: the spinner stays in the middle.
constexpr std::uint32_t kSpinnerMask =
    kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin |
    kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin;

}  // namespace

MARLET_REGISTER_PLUGIN(MLTSplashScreen);

const MLTActionTable& MLTSplashScreen::actionTable() const {
    static const auto table = MLTActionTable::of<MLTSplashScreen>(
        {{"show", &MLTSplashScreen::show}, {"hide", &MLTSplashScreen::hide}});
    return table;
}

void MLTSplashScreen::pluginInitialize() {
    pageLoadObserver_ = platform().notificationCenter.addObserver(
        MLTPageDidLoadNotification, nullptr,
        [this](const Notification& notification) { pageDidLoad(notification); });
    setVisible(true);
}

void MLTSplashScreen::show(const MLTInvokedUrlCommand& /*command*/) {
    setVisible(true);
}

// Forced, so it acts even when visible_ is already false: it can end a splash whose delay is
// unlimited or still running, and its wait is worked out from the fade instead of the delay.
void MLTSplashScreen::hide(const MLTInvokedUrlCommand& /*command*/) {
    setVisibleAndForce(false, true);
}

// In manual mode a load changes nothing and the splash stays until the page calls hide.
void MLTSplashScreen::pageDidLoad(const Notification& /*notification*/) {
    if (!readTiming().manual) {
        setVisible(false);
    }
}

// Read anew at each use. Without a command delegate the defaults of Timing hold: a 500 ms fade, a
// 3000 ms delay and automatic hiding.
MLTSplashScreen::Timing MLTSplashScreen::readTiming() const {
    auto delegate = commandDelegate();
    return delegate ? timingFromSettings(delegate->settings()) : Timing{};
}

void MLTSplashScreen::setVisibleAndForce(bool visible, bool force) {
    if (visible == visible_ && !force) {
        return;
    }
    // Records what was last asked for, not what is on the screen: it turns false as soon as a hide
    // is scheduled, while the views live on until destroyViews.
    visible_ = visible;
    const Timing timing = readTiming();
    const double fade = fadeMilliseconds(timing);
    // Manual mode counts as no delay, so without a fade the views go at once. An empty delay
    // equals no number and therefore fails the test for 0 below.
    const std::optional<double> delay = timing.manual ? 0 : timing.delay;

    if (visible) {
        if (!imageView_) {
            createViews();
        }
        return;
    }
    if (delay == 0 && fade == 0) {
        destroyViews();
        return;
    }
    const auto wait = hideWait(timing, force);
    if (!wait) {
        return;
    }
    // The timer and the fade hold the plugin weakly; views torn down meanwhile are left alone.
    std::weak_ptr<MLTPlugin> weak = weak_from_this();
    // With the default settings a page load waits 2 seconds and then fades for 500 ms, while a
    // forced hide waits 0 seconds before the same fade.
    platform().mainLoop.postAfter(*wait, [weak, fade] {
        auto plugin = std::static_pointer_cast<MLTSplashScreen>(weak.lock());
        auto controller = plugin ? plugin->viewController() : nullptr;
        // Several hides can be pending together; once one of them has torn the views down, the
        // others find destroyed_ set and stop here.
        if (!plugin || plugin->destroyed_ || !controller) {
            return;
        }
        // The fade is held in milliseconds and passed in seconds: 500 becomes 0.5.
        plugin->platform().views.transitionWithView(
            *controller->view(), fade / 1000,
            [weak] {
                if (auto alive = std::static_pointer_cast<MLTSplashScreen>(weak.lock())) {
                    alive->hideViews();
                }
            },
            [weak](bool /*finished*/) {
                auto late = std::static_pointer_cast<MLTSplashScreen>(weak.lock());
                if (late && !late->destroyed_) {
                    late->destroyViews();
                }
            });
    });
}

void MLTSplashScreen::createViews() {
    auto controller = viewController();
    if (!controller) {
        return;
    }
    const MLTDeviceKind device = getCurrentDevice();
    // Phones other than iPhone6Plus are held still until destroyViews restores the controller's
    // default.
    controller->setEnabledAutorotation(
        device.iPad || device.iPhone6Plus ? controller->shouldAutorotateDefaultValue() : false);
    auto delegate = commandDelegate();
    const auto style =
        indicatorStyle(delegate ? marletSettingForKey(delegate->settings(), "TopActivityIndicator")
                                : std::nullopt);
    const std::shared_ptr<View> parentView = controller->view();
    // Stays off until destroyViews turns it on again, so a path that drops the views without it
    // would leave the page deaf to touches.
    parentView->setUserInteractionEnabled(false);

    ViewFactory& views = platform().views;
    activityView_ = views.makeActivityIndicatorView(style);
    const Rect bounds = parentView->bounds();
    Rect spinner = activityView_->frame();
    // Centred for the present size; the mask keeps it centred when the parent is resized. A 20 by
    // 20 spinner in a 320 by 568 view lands at x 150, y 274.
    spinner.x = bounds.width / 2 - spinner.width / 2;
    spinner.y = bounds.height / 2 - spinner.height / 2;
    activityView_->setFrame(spinner);
    activityView_->setAutoresizingMask(kSpinnerMask);
    if (auto* indicator = dynamic_cast<ActivityIndicatorView*>(activityView_.get())) {
        indicator->startAnimating();
    }

    imageView_ = views.makeImageView({});
    // Added before the spinner, which would otherwise lie hidden under the image.
    parentView->addSubview(imageView_);
    if (!delegate ||
        marletBoolSettingForKey(delegate->settings(), "ShowSplashScreenSpinner", true)) {
        parentView->addSubview(activityView_);
    }
    // Every setting of the view's frame: a turn, the window's new size, the status bar laying
    // the web view out again.
    parentView->addFrameObserver(this, [weak = std::weak_ptr<MLTPlugin>(weak_from_this())] {
        if (auto plugin = std::static_pointer_cast<MLTSplashScreen>(weak.lock())) {
            plugin->updateImage();
        }
    });
    updateImage();
    destroyed_ = false;
}

// Runs as the transition's changes, so the drop to alpha 0 is what gets faded. The views stay
// attached until the completion step calls destroyViews.
void MLTSplashScreen::hideViews() {
    if (imageView_) {
        imageView_->setAlpha(0);
    }
    if (activityView_) {
        activityView_->setAlpha(0);
    }
}

// Each step checks for its view or controller, so this also works when nothing was created.
void MLTSplashScreen::destroyViews() {
    destroyed_ = true;
    auto controller = viewController();
    if (controller) {
        // Taken before the default is restored, because a rotation is attempted only when
        // autorotation goes from off to on.
        const bool wasHeld = !controller->enabledAutorotation();
        controller->setEnabledAutorotation(controller->shouldAutorotateDefaultValue());
        // An orientation asked for while the splash held the interface still is taken now.
        if (wasHeld && controller->enabledAutorotation()) {
            platform().application.attemptRotationToDeviceOrientation();
        }
    }
    if (imageView_) {
        imageView_->removeFromSuperview();
        imageView_.reset();
    }
    if (activityView_) {
        activityView_->removeFromSuperview();
        activityView_.reset();
    }
    // Forgotten so that the next createViews, whose image view starts empty, loads the image even
    // if its name is unchanged.
    curImageName_.reset();
    if (controller) {
        controller->view()->setUserInteractionEnabled(true);
        controller->view()->removeFrameObserver(this);
    }
}

MLTDeviceKind MLTSplashScreen::getCurrentDevice() const {
    const ViewFactory& views = platform().views;
    return deviceKind(platform().device.userInterfaceIdiom(), views.mainScreenBounds().size(),
                      views.mainScreenScale());
}

// A missing key or a value that is not text gives false.
bool MLTSplashScreen::isUsingMLTLaunchScreen() const {
    const Value* name = platform().mainBundle.objectForInfoDictionaryKey("UILaunchStoryboardName");
    return name != nullptr && name->string() != nullptr && *name->string() == "MLTLaunchScreen";
}

std::string MLTSplashScreen::getImageName(int orientation, std::uint32_t supportedOrientations,
                                          const MLTDeviceKind& device) const {
    if (isUsingMLTLaunchScreen()) {
        return "LaunchStoryboard";
    }
    const Value* file = platform().mainBundle.objectForInfoDictionaryKey("UILaunchImageFile");
    const std::string* text = file != nullptr ? file->string() : nullptr;
    // The extension is dropped, so "Splash.png" gives "Splash".
    std::string base =
        text != nullptr ? std::filesystem::path(*text).replace_extension().string() : "Default";
    return launchImageName(std::move(base), orientation, supportedOrientations, device);
}

int MLTSplashScreen::getCurrentOrientation() const {
    const int device = platform().device.orientation();
    // Values outside 1 to 4, such as unknown or lying flat, name no interface orientation, so the
    // status bar's is used instead.
    return device >= 1 && device <= 4 ? device : platform().statusBar.orientation();
}

ImageView* MLTSplashScreen::imageRole() const {
    return dynamic_cast<ImageView*>(imageView_.get());
}

void MLTSplashScreen::updateImage() {
    auto controller = viewController();
    ImageView* image = imageRole();
    if (!controller || !image) {
        return;
    }
    const std::string name = getImageName(
        getCurrentOrientation(), controller->supportedInterfaceOrientations(), getCurrentDevice());
    // The frame observer brings control here often; the image is loaded only when the name
    // differs, and an empty curImageName_ differs from every name.
    if (name != curImageName_) {
        image->setImage(platform().views.imageNamed(name));
        curImageName_ = name;
        // Said once per name: the splash still covers the page and hides on schedule.
        if (!image->image()) {
            Log::tell("WARNING: The splashscreen image named {} was not found", name);
        }
    }
    // Kept outside the name check, since the same image needs a new layout when the view's size
    // changes.
    if (image->image()) {
        updateBounds();
    }
}

void MLTSplashScreen::updateBounds() {
    auto controller = viewController();
    ImageView* image = imageRole();
    if (!controller || !image) {
        return;
    }
    // Here the content mode does the covering, so the frame is simply the window's size and
    // imageLayout is not used.
    if (isUsingMLTLaunchScreen()) {
        auto delegate = std::dynamic_pointer_cast<MLTAppDelegate>(appDelegate());
        const auto& window = delegate ? delegate->window() : nullptr;
        const Size size = window ? window->frame().size() : Size{};
        imageView_->setFrame({0, 0, size.width, size.height});
        image->setContentMode(ContentMode::ScaleAspectFill);
        return;
    }
    const std::shared_ptr<View> parentView = controller->view();
    const StatusBar& bar = platform().statusBar;
    const Layout layout = imageLayout(
        image->image() ? image->image()->size() : Size{},
        platform().views.mainScreenBounds().size(), parentView->bounds().size(), bar.orientation(),
        getCurrentDevice(), compareVersions(platform().device.systemVersion(), "7.0") < 0,
        bar.frame().height);
    // imageLayout has already swapped width and height for a turned image, so the frame describes
    // the image as it appears after the turn.
    image->setTransform(layout.transform);
    imageView_->setFrame(layout.frame);
}

}  // namespace marlet
