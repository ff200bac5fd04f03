#include "platform/sim/sim_view.h"

#include <algorithm>

namespace marlet {

void SimView::addSubview(std::shared_ptr<View> view) {
    if (!view || view.get() == this) {
        return;
    }
    // Adding a subview again moves it to the front.
    std::erase(subviews_, view);
    subviews_.push_back(std::move(view));
}

void SimView::sendSubviewToBack(const View& view) {
    auto found = std::find_if(subviews_.begin(), subviews_.end(),
                              [&view](const auto& subview) { return subview.get() == &view; });
    if (found != subviews_.end()) {
        std::rotate(subviews_.begin(), found, found + 1);
    }
}

}  // namespace marlet
