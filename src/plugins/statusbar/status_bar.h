#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/plugin.h"
#include "foundation/notification_center.h"
#include "platform/color.h"
#include "platform/geometry.h"

namespace marlet {

class MLTInvokedUrlCommand;
class StatusBar;
class View;

// Lets the page style, colour, show and hide the status bar, choose whether the web view lies
// under the bar (overlays) or starts below it over a coloured background view, and hear taps
// on the bar and changes of its visibility. Keeps the web view's frame in step with the bar.
class MLTStatusBar : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // What the web view's frame depends on.
    struct WebViewLayout {
        // The window's bounds (the main screen's when there is no window).
        Rect bounds;
        // The status bar's height; 0 while it is hidden.
        double barHeight = 0;
        bool overlaysWebView = true;
        // Systems from 11.0 on place an overlaying web view by its safe area.
        bool safeAreaSystem = true;
        // The web view's safe-area top inset.
        double safeAreaTop = 0;
    };

    // Both also take the page's start step: the configured overlay, for every page.
    void pluginInitialize() override;
    void onReset() override;

    // Page actions; only _ready answers.
    void _ready(const MLTInvokedUrlCommand& command);
    void overlaysWebView(const MLTInvokedUrlCommand& command);
    void styleDefault(const MLTInvokedUrlCommand& command);
    void styleLightContent(const MLTInvokedUrlCommand& command);
    void styleBlackTranslucent(const MLTInvokedUrlCommand& command);
    void styleBlackOpaque(const MLTInvokedUrlCommand& command);
    void backgroundColorByName(const MLTInvokedUrlCommand& command);
    void backgroundColorByHexString(const MLTInvokedUrlCommand& command);
    void hide(const MLTInvokedUrlCommand& command);
    void show(const MLTInvokedUrlCommand& command);

    // The preference under lower-case(key), or none.
    std::optional<std::string> settingForKey(std::string_view key) const;
    // "default", "lightcontent", "blacktranslucent", "blackopaque" in any letter case; other
    // names do nothing.
    void setStatusBarStyle(std::string_view styleName);
    // "StatusBarOverlaysWebView", when set: the overlay, and the web view resized.
    void applyOverlaysWebViewSetting();
    void setStyleForStatusBar(int style);
    void hideStatusBar();
    void showStatusBar();
    void refreshStatusBarAppearance();
    void initializeStatusBarBackgroundView();
    void resizeStatusBarBackgroundView();
    void resizeWebView();
    // The first character is skipped whatever it is; no checks.
    void _backgroundColorByHexString(std::string_view hexString);
    void fireTappedEvent();
    void updateIsVisible(bool statusBarVisible);
    void statusBarDidChangeFrame(const Notification& notification);
    void marletViewWillAppear(const Notification& notification);
    // The tap catcher's answer: fires the tap event and refuses to scroll itself; the page
    // scrolls to its top when "StatusBarDefaultScrollToTop" is true.
    bool scrollViewShouldScrollToTop();

    bool statusBarOverlaysWebView() const { return statusBarOverlaysWebView_; }
    // Resizes the web view and adds or removes the background view when the value changes.
    void setStatusBarOverlaysWebView(bool overlays);
    bool statusBarVisible() const { return statusBarVisible_; }
    bool uiviewControllerBasedStatusBarAppearance() const {
        return uiviewControllerBasedStatusBarAppearance_;
    }
    const std::shared_ptr<View>& statusBarBackgroundView() const {
        return statusBarBackgroundView_;
    }
    const std::optional<Color>& statusBarBackgroundColor() const {
        return statusBarBackgroundColor_;
    }
    const std::optional<std::string>& eventsCallbackId() const { return eventsCallbackId_; }

    // Pure rules.
    // Red, green and blue from the low 24 bits of the hexadecimal number the text begins with
    // (an "0x" accepted, no digits read as 0, beyond 32 bits all bits set); opaque.
    static Color colorFromHexDigits(std::string_view digits);
    // The bar style a style name selects, or none.
    static std::optional<int> styleForName(std::string_view styleName);
    static Rect webViewFrame(const WebViewLayout& layout);

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    StatusBar& statusBar() const;
    // The bounds of the view controller's window, or the main screen's without one.
    Rect windowBounds() const;
    void sendEvent(const MLTPluginResult& result);

    bool statusBarOverlaysWebView_ = true;
    std::shared_ptr<View> statusBarBackgroundView_;
    bool uiviewControllerBasedStatusBarAppearance_ = true;
    std::optional<Color> statusBarBackgroundColor_;
    std::optional<std::string> eventsCallbackId_;
    bool statusBarVisible_ = true;
    // "StatusBarDefaultScrollToTop", read at start.
    bool webViewScrollsToTop_ = false;
    std::vector<NotificationCenter::Token> observers_;
};

}  // namespace marlet
