/*
 * Keeps two orientations in step: the device's, changed by keys or by the window's shape, and the
 * interface's, which the status bar holds. A change of the device or a request from the
 * application leads to attempt(), then turnTo(), which weighs what the controller and delegate
 * support, and turnInterface(), which resizes the views and tells the page. Once windowSize_ is
 * set, by followWindow(), the window decides the size and the device's orientation is derived from
 * it.
 */
#include "platform/gtk/desktop_rotation.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "platform/application_delegate.h"
#include "platform/gtk/desktop_application.h"
#include "platform/gtk/desktop_device.h"
#include "platform/gtk/desktop_legacy_web_view.h"
#include "platform/gtk/desktop_ui_web_view.h"
#include "platform/gtk/desktop_status_bar.h"
#include "platform/gtk/desktop_view_factory.h"
#include "platform/gtk/desktop_web_view.h"
#include "platform/gtk/desktop_web_view_factory.h"
#include "platform/gtk/desktop_window.h"
#include "platform/interface_orientation.h"
#include "platform/view_controller.h"

namespace marlet {
namespace {

// window.orientation on a phone: degrees the interface is turned from portrait.
int pageAngle(int orientation) {
    // Orientation 1, and any value outside 2 to 4, counts as upright and gives 0.
    switch (orientation) {
        case 2:
            return 180;
        case 3:
            return 90;
        case 4:
            return -90;
        default:
            return 0;
    }
}

// The device's orientation a quarter turn on (clockwise: portrait, landscape with the home
// button on the left, upside down, the other landscape).
int turned(int orientation, bool clockwise) {
    // The orientations in clockwise order, walked as a ring; a step back is written as three
    // forward. From 4, at index 1, clockwise gives index 2, orientation 2, and the other way (1 +
    // 3) % 4 = 0, orientation 1. A value not in the table ends the search at 4, which wraps to 0
    // and is treated as portrait.
    constexpr int kClockwise[] = {1, 4, 2, 3};
    int at = 0;
    while (at < 4 && kClockwise[at] != orientation) {
        ++at;
    }
    return kClockwise[(at % 4 + (clockwise ? 1 : 3)) % 4];
}

// The device's orientation that a window of the size shows: landscape when wider than high.
int orientationOfAspect(Size size) {
    // A square window counts as portrait: 800 by 800 gives 1, 1280 by 720 gives 3.
    return size.width > size.height ? 3 : 1;
}

}  // namespace

DesktopRotation::DesktopRotation(DesktopViewFactory& views, DesktopStatusBar& statusBar,
                                 DesktopDevice& device, DesktopApplication& application,
                                 DesktopWebViewFactory& webViews,
                                 DesktopLegacyWebView& legacyWebViews, Size portrait)
    : views_(views),
      statusBar_(statusBar),
      device_(device),
      application_(application),
      webViews_(webViews),
      legacyWebViews_(legacyWebViews),
      portrait_(portrait) {
    // Both handlers hold a bare this, so the destructor has to take them back while the device and
    // the application still exist.
    device_.setOrientationHandler([this] { attempt(); });
    application_.setRotationHandler([this] { attempt(); });
}

DesktopRotation::~DesktopRotation() {
    device_.setOrientationHandler(nullptr);
    application_.setRotationHandler(nullptr);
    if (auto window = views_.keyWindow(); window && keyHandler_ != 0) {
        g_signal_handler_disconnect(window->widget(), keyHandler_);
    }
}

void DesktopRotation::followWindow(Size size) {
    // Set before the device turns, because the turn may reach turnInterface(), which takes its
    // size from here.
    windowSize_ = size;
    device_.setOrientation(orientationOfAspect(size));
}

void DesktopRotation::windowResized(Size size) {
    // Configure events also come when a window only moves, so an unchanged size ends here. Without
    // followWindow() the size is not the window's to decide.
    if (!windowSize_ || *windowSize_ == size) {
        return;
    }
    windowSize_ = size;
    const int orientation = orientationOfAspect(size);
    if (device_.orientation() != orientation) {
        // The interface turns with it where the application lets it.
        device_.setOrientation(orientation);
    }
    // Turned or not, the page takes the window's size.
    auto window = views_.keyWindow();
    // If the interface has just turned, the frame already has this size and nothing is left to do.
    // Going from 1280 by 720 to 1000 by 700 stays landscape, so no turn happens and this resizes
    // with the orientation kept.
    if (window && window->rootViewController() && window->frame().size() != size) {
        resize(size, statusBar_.orientation());
    }
}

void DesktopRotation::launched() {
    // At launch the interface takes a supported orientation whatever the controller says about
    // turning.
    turnTo(true);
    auto window = views_.keyWindow();
    // A second call does not connect the keys twice, and a window that sets the orientation by its
    // shape gets none.
    if (!window || keyHandler_ != 0 || windowSize_) {
        return;
    }
    keyHandler_ = g_signal_connect(
        window->widget(), "key-press-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, DesktopRotation* self) -> gboolean {
            const bool control = (event->state & GDK_CONTROL_MASK) != 0;
            // Only Control with the left or right arrow is taken; other keys go on to the page.
            if (!control || (event->keyval != GDK_KEY_Left && event->keyval != GDK_KEY_Right)) {
                return FALSE;
            }
            self->turnDevice(event->keyval == GDK_KEY_Right);
            return TRUE;
        }),
        this);
}

void DesktopRotation::attempt() {
    auto window = views_.keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Without a root view controller this passes false, and turnTo() returns before using it.
    turnTo(root && root->shouldAutorotate());
}

void DesktopRotation::turnDevice(bool clockwise) {
    // Turns the device only. The interface follows through the orientation handler, if the
    // application lets it.
    device_.setOrientation(turned(device_.orientation(), clockwise));
}

void DesktopRotation::turnTo(bool mayTurn) {
    auto window = views_.keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        return;
    }
    std::uint32_t supported = root->supportedInterfaceOrientations();
    if (auto delegate = application_.delegate()) {
        // An orientation has to be supported by both the controller and the delegate to remain in
        // the mask.
        supported &= delegate->applicationSupportedInterfaceOrientationsForWindow(window.get());
    }
    const int current = statusBar_.orientation();
    const int target = interfaceOrientationFor(device_.orientation(), current, supported, mayTurn);
    // The same orientation again is no turn, so the page gets no event for it.
    if (target != current) {
        turnInterface(target);
    }
}

// Needs a key window with a root view controller; both callers check for them. The controller
// hears of the new size before anything changes, the screen and status bar are updated before the
// window's frame, and the layout calls come last, when they can read the new sizes. When the size
// is the same, only the screen bounds and status bar are set.
void DesktopRotation::resize(Size size, int orientation) {
    auto window = views_.keyWindow();
    auto root = window->rootViewController();
    const bool resized = size != window->frame().size();
    if (resized) {
        root->viewWillTransitionToSize(size);
    }
    views_.setMainScreenBounds({0, 0, size.width, size.height});
    statusBar_.setOrientation(orientation, size.width);
    if (resized) {
        window->setFrame({0, 0, size.width, size.height});
        root->viewWillLayoutSubviews();
        root->viewDidLayoutSubviews();
    }
}

void DesktopRotation::turnInterface(int orientation) {
    // A 375 by 667 screen becomes 667 by 375 in landscape. The size of a followed window takes
    // precedence over either.
    const Size turned =
        isLandscapeOrientation(orientation) ? Size{portrait_.height, portrait_.width} : portrait_;
    const Size size = windowSize_.value_or(turned);
    auto window = views_.keyWindow();
    // Has to be asked before resize(), after which the frame equals size in every case.
    const bool sameSize = size == window->frame().size();
    resize(size, orientation);
    // A turn that keeps the size (upside down) lays the root view out again all the same.
    if (auto root = window->rootViewController(); sameSize && root->isViewLoaded()) {
        root->view()->setFrame(window->frame().bounds());
    }
    // The property is set before the event is sent, so a listener reads the new angle. It is
    // configurable because the next turn defines it again. Doubled braces are fmt's way of writing
    // single ones.
    const std::string statement = fmt::format(
        "Object.defineProperty(window, 'orientation', "
        "{{value: {}, configurable: true, enumerable: true}});"
        "window.dispatchEvent(new Event('orientationchange'));",
        pageAngle(orientation));
    // When a legacy web view exists it alone is told; the other kind is the alternative, not an
    // addition.
    if (auto legacy = legacyWebViews_.last()) {
        legacy->stringByEvaluatingJavaScriptFromString(statement);
    } else if (auto webView = webViews_.last()) {
        // The page now hears of the turn; pages loaded later start turned.
        webView->evaluateJavaScript(statement, nullptr);
        webView->setInterfaceAngle(pageAngle(orientation));
    }
}

}  // namespace marlet
