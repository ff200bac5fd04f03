/*
 * Holds image and spinner state in plain members so that code driving these views runs with
 * nothing drawn. Setters store a value and getters give the last one back; no scaling or timing
 * follows from them. Both view classes take their frame from the SimView side and the rest from a
 * role interface.
 */
#pragma once

#include <memory>

#include "platform/activity_indicator_view.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/image_view.h"
#include "platform/sim/sim_view.h"

namespace marlet {

// An image that is only its size.
class SimImage final : public Image {
  public:
    explicit SimImage(Size size) : size_(size) {}
    Size size() const override { return size_; }

  private:
    Size size_;
};

// A sim view in the image-view role; it keeps what it is given.
class SimImageView final : public SimView, public ImageView {
  public:
    using SimView::SimView;

    std::shared_ptr<Image> image() const override { return image_; }
    // Shares ownership with the caller; null is stored too and leaves the view without an image.
    void setImage(std::shared_ptr<Image> image) override { image_ = std::move(image); }
    AffineTransform transform() const override { return transform_; }
    void setTransform(const AffineTransform& transform) override { transform_ = transform; }
    ContentMode contentMode() const override { return contentMode_; }
    void setContentMode(ContentMode mode) override { contentMode_ = mode; }

  private:
    std::shared_ptr<Image> image_;
    AffineTransform transform_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

// A sim view in the activity-indicator role.
class SimActivityIndicatorView final : public SimView, public ActivityIndicatorView {
  public:
    SimActivityIndicatorView(const Rect& frame, ActivityIndicatorStyle style)
        : SimView(frame), style_(style) {}

    ActivityIndicatorStyle style() const override { return style_; }
    // A flag, not a count: after two starts a single stop makes isAnimating() false.
    void startAnimating() override { animating_ = true; }
    void stopAnimating() override { animating_ = false; }
    bool isAnimating() const override { return animating_; }

  private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
};

}  // namespace marlet
