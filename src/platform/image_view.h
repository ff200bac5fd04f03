#pragma once

#include <memory>

#include "platform/affine_transform.h"
#include "platform/image.h"

namespace marlet {

// How an image view fits its image into its bounds.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    // The image covers the bounds, keeps its aspect ratio and is cropped.
    ScaleAspectFill = 2,
};

// The role of a view that shows one image; a view that has it is also a View, and callers ask
// for the role with dynamic_cast. The transform turns the content about the frame's centre;
// the frame is then the box around the turned content.
class ImageView {
  public:
    virtual ~ImageView() = default;

    virtual std::shared_ptr<Image> image() const = 0;
    virtual void setImage(std::shared_ptr<Image> image) = 0;
    virtual AffineTransform transform() const = 0;
    virtual void setTransform(const AffineTransform& transform) = 0;
    virtual ContentMode contentMode() const = 0;
    virtual void setContentMode(ContentMode mode) = 0;
};

}  // namespace marlet
