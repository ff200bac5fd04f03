/*
 * Makes the GTK versions of windows, views and images for callers that see only the platform
 * interfaces. Windows are also kept in windows_, in the order they were made, and that order gives
 * the first one a double role: it carries the status bar, and it is the key window. The other
 * views are handed over without being kept.
 */
#include "platform/gtk/desktop_view_factory.h"

#include "platform/gtk/desktop_activity_indicator_view.h"
#include "platform/gtk/desktop_alpha_transition.h"
#include "platform/gtk/desktop_image.h"
#include "platform/gtk/desktop_image_view.h"
#include "platform/gtk/desktop_status_bar.h"
#include "platform/gtk/desktop_view.h"
#include "platform/gtk/desktop_window.h"

namespace marlet {

std::shared_ptr<Window> DesktopViewFactory::makeWindow(const Rect& frame) {
    auto window = std::make_shared<DesktopWindow>(frame, windowTitle_, application_);
    // The first window is the application's: the bar is drawn over it.
    if (windows_.empty()) {
        window->addOverlay(statusBar_.widget());
    }
    // Added only after the test above, which would otherwise never find the list empty. The list
    // keeps the window alive when the caller lets go of it.
    windows_.push_back(window);
    return window;
}

std::shared_ptr<View> DesktopViewFactory::makeView(const Rect& frame) {
    return std::make_shared<DesktopView>(frame);
}

std::shared_ptr<View> DesktopViewFactory::makeImageView(const Rect& frame) {
    return std::make_shared<DesktopImageView>(frame);
}

std::shared_ptr<View> DesktopViewFactory::makeActivityIndicatorView(ActivityIndicatorStyle style) {
    return std::make_shared<DesktopActivityIndicatorView>(style);
}

std::shared_ptr<Image> DesktopViewFactory::imageNamed(std::string_view name) {
    return DesktopImage::named(bundle_, name, screen_.scale);
}

void DesktopViewFactory::transitionWithView(View& view, double seconds, Animations animations,
                                            Completion completion) {
    transitionAlpha(view, seconds, std::move(animations), std::move(completion));
}

std::shared_ptr<DesktopWindow> DesktopViewFactory::keyWindow() const {
    return windows_.empty() ? nullptr : windows_.front();
}

}  // namespace marlet
