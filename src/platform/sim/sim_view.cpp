/*
 * Keeps both ends of the view tree in step: the parent's owning list and each sim child's raw
 * pointer back.
 */
#include "platform/sim/sim_view.h"

#include <algorithm>

#include "platform/subview_list.h"

namespace marlet {

SimView::~SimView() {
    // Children can outlive this view through other owners, so their back pointers are cleared.
    for (const auto& subview : subviews_) {
        if (auto* simView = dynamic_cast<SimView*>(subview.get())) {
            simView->superview_ = nullptr;
        }
    }
}

void SimView::addSubview(std::shared_ptr<View> view) {
    if (!view || view.get() == this) {
        return;
    }
    // Adding a subview again moves it to the front; a view has one superview.
    auto keep = view;
    view->removeFromSuperview();
    if (auto* simView = dynamic_cast<SimView*>(view.get())) {
        simView->superview_ = this;
    }
    subviews_.push_back(std::move(view));
}

void SimView::removeFromSuperview() {
    if (superview_ == nullptr) {
        return;
    }
    auto& siblings = superview_->subviews_;
    // Cleared before the erase, which may release the last owner and destroy this view.
    superview_ = nullptr;
    eraseSubview(siblings, this);
}

void SimView::sendSubviewToBack(const View& view) {
    auto found = std::find_if(subviews_.begin(), subviews_.end(),
                              [&view](const auto& subview) { return subview.get() == &view; });
    if (found != subviews_.end()) {
        // Others keep their order: sending C back in A, B, C gives C, A, B.
        std::rotate(subviews_.begin(), found, found + 1);
    }
}

}  // namespace marlet
