/*
 * Lets the page and the preferences control the status bar's style, visibility and background, and
 * fits the web view around the bar. Changes of the bar arrive as notifications and lead to a new
 * layout or to an event for the page; events flow only after _ready has stored a callback. The
 * overlay flag ties the layout together: when it is off, the web view starts below the bar and a
 * coloured background view fills the strip behind it. resizeWebView reads the flag and the bar's
 * height, so changes to either come before it.
 */
#include "plugins/statusbar/status_bar.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/bundle.h"
#include "foundation/main_loop.h"
#include "foundation/preferences.h"
#include "foundation/text_rules.h"
#include "platform/device.h"
#include "platform/named_colors.h"
#include "platform/status_bar.h"
#include "platform/view.h"
#include "platform/view_factory.h"
#include "platform/window.h"
#include "shell/app_delegate.h"
#include "shell/view_controller.h"

namespace marlet {
namespace {

// Pairs a lower-case name with the style it selects; several names may share one style.
struct StyleName {
    std::string_view name;
    int style;
};

// The style actions by the names the preference and setStatusBarStyle accept (lower case).
constexpr StyleName kStyleNames[] = {
    {"default", StatusBar::kStyleDefault},
    {"lightcontent", StatusBar::kStyleLightContent},
    {"blacktranslucent", StatusBar::kStyleLightContent},
    {"blackopaque", StatusBar::kStyleLightContent},
};

constexpr auto kFrameChangeDelay = std::chrono::milliseconds(100);
// What the web view's scroll view does on a tap on the bar when it scrolls to the top.
constexpr char kScrollToTopStatement[] = "window.scrollTo({top: 0, behavior: 'smooth'});";
// Under a double-height bar (a call in progress) an overlaying web view starts below the
// normal bar's part of it.
constexpr double kNormalBarHeight = 20;
constexpr double kDoubleBarHeight = 40;
constexpr int kPortraitUpsideDown = 2;
// Flexible width and flexible bottom margin.
constexpr std::uint32_t kBackgroundViewMask =
    kAutoresizingFlexibleWidth | kAutoresizingFlexibleBottomMargin;

}  // namespace

// The page's start step (the configured overlay) is taken here at every page, so the status
// bar starts with the application whenever it is configured.
MARLET_REGISTER_PAGE_START_PLUGIN(MLTStatusBar);

const MLTActionTable& MLTStatusBar::actionTable() const {
    static const auto table = MLTActionTable::of<MLTStatusBar>({
        {"_ready", &MLTStatusBar::_ready},
        {"overlaysWebView", &MLTStatusBar::overlaysWebView},
        {"styleDefault", &MLTStatusBar::styleDefault},
        {"styleLightContent", &MLTStatusBar::styleLightContent},
        {"styleBlackTranslucent", &MLTStatusBar::styleBlackTranslucent},
        {"styleBlackOpaque", &MLTStatusBar::styleBlackOpaque},
        {"backgroundColorByName", &MLTStatusBar::backgroundColorByName},
        {"backgroundColorByHexString", &MLTStatusBar::backgroundColorByHexString},
        {"hide", &MLTStatusBar::hide},
        {"show", &MLTStatusBar::show},
    });
    return table;
}

StatusBar& MLTStatusBar::statusBar() const {
    return platform().statusBar;
}

void MLTStatusBar::pluginInitialize() {
    // Decides whether style and visibility are changed through the view controller or on the bar
    // itself. A missing key means through the controller.
    uiviewControllerBasedStatusBarAppearance_ =
        platform()
            .mainBundle.boolForInfoDictionaryKey("UIViewControllerBasedStatusBarAppearance")
            .value_or(true);

    NotificationCenter& center = platform().notificationCenter;
    observers_.push_back(center.addObserver(StatusBarHiddenDidChangeNotification, &statusBar(),
                                            [this](const Notification& notification) {
                                                // The notification carries whether the bar is
                                                // hidden, while the page is told whether it is
                                                // visible, hence the inversion. Without a boolean
                                                // the bar is taken as visible.
                                                const auto hidden =
                                                    notification.userInfo
                                                        ? notification.userInfo->boolean()
                                                        : std::nullopt;
                                                updateIsVisible(!hidden.value_or(false));
                                            }));
    observers_.push_back(center.addObserver(
        UIApplicationDidChangeStatusBarFrameNotification, nullptr,
        [this](const Notification& notification) { statusBarDidChangeFrame(notification); }));
    observers_.push_back(center.addObserver(
        MLTViewWillAppearNotification, nullptr,
        [this](const Notification& notification) { marletViewWillAppear(notification); }));

    // Set directly and not through the setter, so nothing is laid out yet. If the setting is
    // false, applyOverlaysWebViewSetting at the end sees a change and attaches the background
    // view.
    statusBarOverlaysWebView_ = true;
    // Views on this platform always resize their subviews with them.
    initializeStatusBarBackgroundView();

    if (auto color = settingForKey("StatusBarBackgroundColor")) {
        // Colours the view just made and keeps the colour for later ones. The preference does not
        // pass through the length and '#' checks that the page's action makes.
        _backgroundColorByHexString(*color);
    }
    if (auto style = settingForKey("StatusBarStyle")) {
        setStatusBarStyle(*style);
    }
    const auto scrollsToTop = settingForKey("StatusBarDefaultScrollToTop");
    webViewScrollsToTop_ = scrollsToTop && boolValue(*scrollsToTop);
    // The tap catcher: the bar's taps come here.
    observers_.push_back(
        center.addObserver(StatusBarTapNotification, &statusBar(),
                           [this](const Notification&) { scrollViewShouldScrollToTop(); }));
    statusBarVisible_ = !statusBar().isHidden();
    applyOverlaysWebViewSetting();
}

// The callback belonged to the page being left, so events are dropped until the next page calls
// _ready. The configured overlay replaces whatever that page had chosen.
void MLTStatusBar::onReset() {
    eventsCallbackId_.reset();
    applyOverlaysWebViewSetting();
}

void MLTStatusBar::applyOverlaysWebViewSetting() {
    // Without the setting, the present overlay state is left as it is.
    if (auto overlays = settingForKey("StatusBarOverlaysWebView")) {
        setStatusBarOverlaysWebView(boolValue(*overlays));
        // The setter returns early when the flag is already true, so the resize is asked for here
        // as well.
        if (statusBarOverlaysWebView_) {
            resizeWebView();
        }
    }
}

std::optional<std::string> MLTStatusBar::settingForKey(std::string_view key) const {
    auto delegate = commandDelegate();
    return delegate ? marletSettingForKey(delegate->settings(), key) : std::nullopt;
}

// --- Actions --------------------------------------------------------------------------------

void MLTStatusBar::_ready(const MLTInvokedUrlCommand& command) {
    // Stored before the next line, because sendEvent drops events while there is no callback. The
    // page thus receives the bar's present visibility as its first event.
    eventsCallbackId_ = command.callbackId();
    updateIsVisible(!statusBar().isHidden());
    applyOverlaysWebViewSetting();
}

void MLTStatusBar::overlaysWebView(const MLTInvokedUrlCommand& command) {
    const auto value = command.argumentAtIndex(0);
    // A missing argument, or one that is neither boolean nor number, leaves the overlay on.
    // Numbers count as false only when they are 0.
    bool overlays = true;
    if (value && value->isBool()) {
        overlays = value->asBool();
    } else if (auto number = value ? value->number() : std::nullopt) {
        overlays = *number != 0;
    }
    setStatusBarOverlaysWebView(overlays);
}

void MLTStatusBar::styleDefault(const MLTInvokedUrlCommand& /*command*/) {
    setStyleForStatusBar(StatusBar::kStyleDefault);
}

void MLTStatusBar::styleLightContent(const MLTInvokedUrlCommand& /*command*/) {
    setStyleForStatusBar(StatusBar::kStyleLightContent);
}

void MLTStatusBar::styleBlackTranslucent(const MLTInvokedUrlCommand& /*command*/) {
    setStyleForStatusBar(StatusBar::kStyleLightContent);
}

void MLTStatusBar::styleBlackOpaque(const MLTInvokedUrlCommand& /*command*/) {
    setStyleForStatusBar(StatusBar::kStyleLightContent);
}

void MLTStatusBar::backgroundColorByName(const MLTInvokedUrlCommand& command) {
    const auto name = command.argumentAtIndex(0, Value("black"), Value::Kind::String);
    // The colour class's operation of that name; not kept for later background views.
    if (auto color = namedColor(*name->string() + "Color"); color && statusBarBackgroundView_) {
        // The name "black" looks up "blackColor"; an unknown name changes nothing.
        // statusBarBackgroundColor_ is left alone, so the next view that
        // initializeStatusBarBackgroundView makes has the stored colour again.
        statusBarBackgroundView_->setBackgroundColor(color);
    }
}

void MLTStatusBar::backgroundColorByHexString(const MLTInvokedUrlCommand& command) {
    const auto value = command.argumentAtIndex(0, Value("#000000"), Value::Kind::String);
    const std::string& text = *value->string();
    // Needs '#' and at least six more characters: "#FF8000" is taken, while the short form "#F80"
    // is ignored.
    if (text.starts_with('#') && utf16Length(text) >= 7) {
        _backgroundColorByHexString(text);
    }
}

void MLTStatusBar::hide(const MLTInvokedUrlCommand& /*command*/) {
    statusBarVisible_ = false;
    // The bar's own state is asked, so a second hide neither touches the views nor lays anything
    // out.
    if (statusBar().isHidden()) {
        return;
    }
    hideStatusBar();
    if (statusBarBackgroundView_) {
        statusBarBackgroundView_->removeFromSuperview();
    }
    // Runs after the bar has been told to hide, since the layout is worked out from the bar's
    // height at that moment.
    resizeWebView();
    if (statusBarBackgroundView_) {
        statusBarBackgroundView_->setHidden(true);
    }
}

void MLTStatusBar::show(const MLTInvokedUrlCommand& /*command*/) {
    statusBarVisible_ = true;
    if (!statusBar().isHidden()) {
        return;
    }
    showStatusBar();
    resizeWebView();
    // The background view is attached only when the web view leaves the bar's strip free. It may
    // have been detached by hide, and the bar's size may have changed since, so it is resized
    // first.
    if (!statusBarOverlaysWebView_) {
        resizeStatusBarBackgroundView();
        if (auto controller = viewController(); controller && statusBarBackgroundView_) {
            controller->view()->addSubview(statusBarBackgroundView_);
        }
    }
    if (statusBarBackgroundView_) {
        statusBarBackgroundView_->setHidden(false);
    }
}

// --- Style and visibility -------------------------------------------------------------------

void MLTStatusBar::setStatusBarStyle(std::string_view styleName) {
    // An unknown name leaves the style as it was.
    if (auto style = styleForName(styleName)) {
        setStyleForStatusBar(*style);
    }
}

// The four style actions and the preference meet here. When the controller governs the bar, the
// style is stored on it and takes effect through the refresh; otherwise it is set on the bar and
// no refresh is needed.
void MLTStatusBar::setStyleForStatusBar(int style) {
    if (!uiviewControllerBasedStatusBarAppearance_) {
        statusBar().setStyle(style);
        return;
    }
    if (auto controller = viewController()) {
        controller->setSb_statusBarStyle(style);
    }
    refreshStatusBarAppearance();
}

// Follows the same two routes as setStyleForStatusBar, so the controller's stored wish and the bar
// are not both written.
void MLTStatusBar::hideStatusBar() {
    if (!uiviewControllerBasedStatusBarAppearance_) {
        statusBar().setHidden(true);
        return;
    }
    if (auto controller = viewController()) {
        controller->setSb_hideStatusBar(true);
    }
    refreshStatusBarAppearance();
}

void MLTStatusBar::showStatusBar() {
    if (!uiviewControllerBasedStatusBarAppearance_) {
        statusBar().setHidden(false);
        return;
    }
    if (auto controller = viewController()) {
        controller->setSb_hideStatusBar(false);
    }
    refreshStatusBarAppearance();
}

void MLTStatusBar::refreshStatusBarAppearance() {
    if (auto controller = viewController()) {
        controller->setNeedsStatusBarAppearanceUpdate();
    }
}

// --- Layout ---------------------------------------------------------------------------------

void MLTStatusBar::setStatusBarOverlaysWebView(bool overlays) {
    // Repeated calls stop here, so the background view is not made and attached a second time.
    if (overlays == statusBarOverlaysWebView_) {
        return;
    }
    // Set before the resize, which reads it to choose the web view's top edge.
    statusBarOverlaysWebView_ = overlays;
    resizeWebView();
    if (overlays) {
        if (statusBarBackgroundView_) {
            // The view is detached but still held; switching the overlay off later makes a new one
            // in its place.
            statusBarBackgroundView_->removeFromSuperview();
        }
        return;
    }
    // A new view takes up the bar's present frame and the stored colour, both of which may have
    // changed while the web view lay under the bar.
    initializeStatusBarBackgroundView();
    // The web view's superview is the controller's view, where the controller put it.
    if (auto controller = viewController()) {
        controller->view()->addSubview(statusBarBackgroundView_);
    }
}

void MLTStatusBar::initializeStatusBarBackgroundView() {
    Rect frame = statusBar().frame();
    // Upside down, the bar's frame can be reported at the bottom edge of the window. With a window
    // height of 667 and a bar at y 647 with height 20, the sum is 667, so the view is moved to y
    // 0.
    if (statusBar().orientation() == kPortraitUpsideDown &&
        frame.y + frame.height == windowBounds().height) {
        frame.y = 0;
    }
    // Replaces the previous view, which stays wherever it is.
    statusBarBackgroundView_ = platform().views.makeView(frame);
    statusBarBackgroundView_->setBackgroundColor(statusBarBackgroundColor_);
    statusBarBackgroundView_->setAutoresizingMask(kBackgroundViewMask);
}

void MLTStatusBar::resizeStatusBarBackgroundView() {
    if (!statusBarBackgroundView_) {
        return;
    }
    // Only the size follows the bar; the origin chosen when the view was made is kept, including a
    // corrected y of 0.
    Rect frame = statusBarBackgroundView_->frame();
    const Size size = statusBar().frame().size();
    frame.width = size.width;
    frame.height = size.height;
    statusBarBackgroundView_->setFrame(frame);
}

Rect MLTStatusBar::windowBounds() const {
    auto delegate = std::dynamic_pointer_cast<MLTAppDelegate>(appDelegate());
    const auto& window = delegate ? delegate->window() : nullptr;
    const Rect bounds = window ? window->frame().bounds() : Rect{};
    // With no application delegate or window, or with an empty window, the main screen's bounds
    // are used, so the layout does not collapse to nothing.
    return bounds == Rect{} ? platform().views.mainScreenBounds() : bounds;
}

void MLTStatusBar::resizeWebView() {
    auto controller = viewController();
    auto web = webView();
    // Notifications can arrive when there is no controller or web view; then nothing is laid out.
    if (!controller || !web) {
        return;
    }
    const Rect bounds = windowBounds();
    controller->view()->setFrame(bounds);
    // Set to the full bounds first, because the safe area that is read below depends on where the
    // web view lies.
    web->setFrame(bounds);
    // The web view now lies at the window's top: its safe area is the window's.
    web->setFrame(webViewFrame({
        .bounds = bounds,
        .barHeight = statusBar().frame().height,
        .overlaysWebView = statusBarOverlaysWebView_,
        .safeAreaSystem = compareVersions(platform().device.systemVersion(), "11.0") >= 0,
        .safeAreaTop = statusBar().safeAreaInsetTop(),
    }));
}

// Works out the top edge and takes it off the height, so the bottom edge does not move. Without
// overlay, a bar of 20 in a window of 375 by 667 gives y 20 and height 647.
Rect MLTStatusBar::webViewFrame(const WebViewLayout& layout) {
    const double height = layout.barHeight;
    double y = height;
    if (layout.overlaysWebView) {
        // Overlaying, the web view starts at 0 under a normal bar of 20, and at 20 under one of
        // 40. A height below 20, as with no bar, also gives 0 and not a negative edge.
        y = height >= kNormalBarHeight ? height - kNormalBarHeight : 0;
        if (layout.safeAreaSystem) {
            // The inset is compared in single precision, as the platform reports it.
            const double top = static_cast<float>(layout.safeAreaTop);
            // From system 11 on, this replaces the value above. Bar and inset both 20 give 0, bar
            // 40 with inset 20 gives 20, and bar and inset both 44 give 0. An inset of exactly 40
            // is the double bar itself, where the difference would be 0, so 20 is used. An inset
            // of 0, or one taller than the bar, gives 0.
            if (height >= top && top > 0) {
                y = top == kDoubleBarHeight ? kNormalBarHeight : height - top;
            } else {
                y = 0;
            }
        }
    }
    const Rect& bounds = layout.bounds;
    return {bounds.x, y, bounds.width, bounds.height - y};
}

void MLTStatusBar::statusBarDidChangeFrame(const Notification& /*notification*/) {
    // The layout is put off by the delay and then reads the bar afresh, so it uses the frame the
    // bar has at that time and not the one at the notification.
    platform().mainLoop.postAfter(kFrameChangeDelay,
                                  [weak = std::weak_ptr<MLTPlugin>(weak_from_this())] {
                                      // The lock keeps the plugin alive until the layout is done;
                                      // if it has gone during the delay, nothing happens.
                                      auto plugin = weak.lock();
                                      if (!plugin) {
                                          return;
                                      }
                                      auto& self = static_cast<MLTStatusBar&>(*plugin);
                                      self.resizeStatusBarBackgroundView();
                                      self.resizeWebView();
                                  });
}

// Other code may have changed the frames while the view was away, so the layout is worked out
// again each time it is about to appear.
void MLTStatusBar::marletViewWillAppear(const Notification& /*notification*/) {
    resizeWebView();
}

// --- Colours --------------------------------------------------------------------------------

void MLTStatusBar::_backgroundColorByHexString(std::string_view hexString) {
    // Skips one whole character, however many bytes it takes.
    std::size_t first = hexString.empty() ? 0 : 1;
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so these are passed
    // over too. For "#FF8000" the loop does not run and "FF8000" is left. An empty text starts at
    // 0 and leaves nothing to read.
    while (first < hexString.size() &&
           (static_cast<unsigned char>(hexString[first]) & 0xC0) == 0x80) {
        ++first;
    }
    // Kept even when there is no view to colour, since initializeStatusBarBackgroundView gives it
    // to the next one.
    statusBarBackgroundColor_ = colorFromHexDigits(hexString.substr(first));
    if (statusBarBackgroundView_) {
        statusBarBackgroundView_->setBackgroundColor(statusBarBackgroundColor_);
    }
}

Color MLTStatusBar::colorFromHexDigits(std::string_view digits) {
    // Text that cannot be read as a hexadecimal number gives 0, which is black.
    const std::uint32_t rgb = scanHexInt(digits).value_or(0);
    const auto component = [rgb](int shift) {
        // Each channel is one byte scaled to the range 0 to 1: FF8000 gives red 1, green 128 / 255
        // or about 0.5, and blue 0. Bits above the lowest 24 are ignored and the alpha is fixed at
        // 1.
        return static_cast<double>((rgb >> shift) & 0xFFU) / 255.0;
    };
    return {.red = component(16), .green = component(8), .blue = component(0), .alpha = 1};
}

std::optional<int> MLTStatusBar::styleForName(std::string_view styleName) {
    // The table holds lower-case names, so "lightContent" and "LIGHTCONTENT" both match
    // "lightcontent".
    const std::string lower = lowercaseString(styleName);
    const auto* found =
        std::find_if(std::begin(kStyleNames), std::end(kStyleNames),
                     [&lower](const StyleName& entry) { return entry.name == lower; });
    return found != std::end(kStyleNames) ? std::optional(found->style) : std::nullopt;
}

// --- Events ---------------------------------------------------------------------------------

void MLTStatusBar::sendEvent(const MLTPluginResult& result) {
    // Before _ready and after a reset there is nobody to tell; the event is dropped and not saved
    // up.
    if (!eventsCallbackId_) {
        return;
    }
    MLTPluginResult event = result;
    // One callback serves the whole stream of events. Without this flag the page's side would drop
    // it after the first result.
    event.setKeepCallback(true);
    sendPluginResult(event, eventsCallbackId_);
}

void MLTStatusBar::fireTappedEvent() {
    sendEvent(MLTPluginResult::resultWithStatusMessageAsDictionary(
        CommandStatus::Ok, Dictionary{{"type", Value("tap")}}));
}

// Only tells the page; neither the bar nor statusBarVisible_ is changed here.
void MLTStatusBar::updateIsVisible(bool statusBarVisible) {
    sendEvent(MLTPluginResult::resultWithStatusMessageAsBool(CommandStatus::Ok, statusBarVisible));
}

bool MLTStatusBar::scrollViewShouldScrollToTop() {
    // The page hears of the tap whether or not the setting asks for scrolling.
    fireTappedEvent();
    // The catcher itself never scrolls; the page does when its web view is set to. The
    // desktop's web view has no scroll to the top of its own, so the page is told to.
    if (webViewScrollsToTop_) {
        if (auto delegate = commandDelegate()) {
            delegate->evalJs(kScrollToTopStatement);
        }
    }
    return false;
}

}  // namespace marlet
