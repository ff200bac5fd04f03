#pragma once

#include <memory>

#include "platform/gtk/desktop_view.h"
#include "platform/image_view.h"

namespace marlet {

class DesktopImage;

// An image view drawn with cairo: the image in the bounds by the content mode, turned by the
// transform about the frame's centre.
class DesktopImageView final : public DesktopView, public ImageView {
  public:
    explicit DesktopImageView(const Rect& frame);
    ~DesktopImageView() override;

    std::shared_ptr<Image> image() const override { return image_; }
    // Images of other platforms are not drawn.
    void setImage(std::shared_ptr<Image> image) override;
    AffineTransform transform() const override { return transform_; }
    void setTransform(const AffineTransform& transform) override;
    ContentMode contentMode() const override { return contentMode_; }
    void setContentMode(ContentMode mode) override;

  private:
    DesktopImageView(const Rect& frame, GtkWidget* canvas);

    GtkWidget* canvas_;
    std::shared_ptr<Image> image_;
    AffineTransform transform_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace marlet
