#pragma once

#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "platform/view_factory.h"

namespace marlet {

class SimWindow;

// Makes sim windows and views on a screen of a settable size, and keeps the windows.
class SimViewFactory final : public ViewFactory {
  public:
    Rect mainScreenBounds() const override { return screenBounds_; }
    std::shared_ptr<Window> makeWindow(const Rect& frame) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;

    void setMainScreenBounds(const Rect& bounds) { screenBounds_ = bounds; }
    // The windows made so far, oldest first.
    const std::vector<std::shared_ptr<SimWindow>>& windows() const { return windows_; }

  private:
    // An iPhone 8 in portrait, in points.
    Rect screenBounds_{0, 0, 375, 667};
    std::vector<std::shared_ptr<SimWindow>> windows_;
};

}  // namespace marlet
