#pragma once

#include <memory>

#include "platform/geometry.h"

namespace marlet {

class View;
class Window;

// Makes the platform's windows and plain views, and knows the main screen.
class ViewFactory {
  public:
    virtual ~ViewFactory() = default;

    virtual Rect mainScreenBounds() const = 0;
    virtual std::shared_ptr<Window> makeWindow(const Rect& frame) = 0;
    virtual std::shared_ptr<View> makeView(const Rect& frame) = 0;
};

}  // namespace marlet
