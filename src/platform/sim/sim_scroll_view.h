/*
 * Models a scroll view as a few stored settings with no content or motion. The getters give the
 * current values, while the log of scrolling switches lets a test see intermediate changes that
 * the final value hides.
 */
#pragma once

#include <vector>

#include "platform/scroll_view.h"
#include "platform/sim/sim_view.h"

namespace marlet {

// A sim view in the scroll-view role; records every change of its scrolling switch.
class SimScrollView final : public SimView, public ScrollView {
  public:
    using SimView::SimView;

    bool isScrollEnabled() const override { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) override {
        scrollEnabled_ = enabled;
        // Logged even when the value is unchanged: setting false twice gives two entries.
        scrollEnabledChanges_.push_back(enabled);
    }
    bool bounces() const override { return bounces_; }
    void setBounces(bool bounces) override { bounces_ = bounces; }
    // The qualified name reaches SimView's state; unqualified, the call would recurse without end.
    bool isHidden() const override { return SimView::isHidden(); }
    double decelerationRate() const override { return decelerationRate_; }
    void setDecelerationRate(double rate) override { decelerationRate_ = rate; }

    const std::vector<bool>& scrollEnabledChanges() const { return scrollEnabledChanges_; }

  private:
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    double decelerationRate_ = kScrollViewDecelerationRateNormal;
    std::vector<bool> scrollEnabledChanges_;
};

}  // namespace marlet
