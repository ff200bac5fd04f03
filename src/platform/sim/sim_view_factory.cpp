/*
 * Creates the sim versions of windows, views and images, and plays transitions against the main
 * loop. Windows stay owned by the factory after the caller lets go; views and images belong to the
 * caller alone. Image requests and transitions are logged as they come in.
 */
#include "platform/sim/sim_view_factory.h"

#include <chrono>

#include "foundation/main_loop.h"
#include "platform/sim/sim_image_view.h"
#include "platform/sim/sim_view.h"
#include "platform/sim/sim_window.h"

namespace marlet {

std::shared_ptr<Window> SimViewFactory::makeWindow(const Rect& frame) {
    auto window = std::make_shared<SimWindow>(frame);
    windows_.push_back(window);
    return window;
}

std::shared_ptr<View> SimViewFactory::makeView(const Rect& frame) {
    return std::make_shared<SimView>(frame);
}

std::shared_ptr<View> SimViewFactory::makeImageView(const Rect& frame) {
    return std::make_shared<SimImageView>(frame);
}

std::shared_ptr<View> SimViewFactory::makeActivityIndicatorView(ActivityIndicatorStyle style) {
    const double side = style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    return std::make_shared<SimActivityIndicatorView>(Rect{0, 0, side, side}, style);
}

std::shared_ptr<Image> SimViewFactory::imageNamed(std::string_view name) {
    // Logged before the lookup, so names that have no image are recorded too.
    imageRequests_.emplace_back(name);
    auto found = images_.find(name);
    return found != images_.end() ? std::make_shared<SimImage>(found->second) : nullptr;
}

void SimViewFactory::transitionWithView(View& view, double seconds, Animations animations,
                                        Completion completion) {
    // Only the address is stored, and the logged seconds are the raw value, even when negative.
    transitions_.push_back({&view, seconds});
    if (animations) {
        animations();
    }
    // Zero, negative and NaN durations all become 0, since each fails the comparison.
    const auto duration = std::chrono::duration_cast<MainLoop::Duration>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    // Even a zero duration goes through the loop.
    mainLoop_.postAfter(duration, [completion = std::move(completion)] {
        if (completion) {
            completion(true);
        }
    });
}

}  // namespace marlet
