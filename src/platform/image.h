#pragma once

#include "platform/geometry.h"

namespace marlet {

// A decoded image from the application's bundle.
class Image {
  public:
    virtual ~Image() = default;

    // In points: the pixel size divided by the image's scale (2 for a name@2x file).
    virtual Size size() const = 0;
};

}  // namespace marlet
