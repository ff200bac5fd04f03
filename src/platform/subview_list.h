// The list of subviews a view keeps, shared by the simulated and the desktop views.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace marlet {

// Takes `view` out of `subviews`. The list may hold the last reference, so the view is released
// only when this returns, not while the list is still being changed.
template <typename Stored, typename Viewed>
void eraseSubview(std::vector<std::shared_ptr<Stored>>& subviews, const Viewed* view) {
    auto found = std::find_if(subviews.begin(), subviews.end(),
                              [view](const auto& subview) { return subview.get() == view; });
    if (found != subviews.end()) {
        const std::shared_ptr<Stored> last = std::move(*found);
        subviews.erase(found);
    }
}

}  // namespace marlet
