#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/activity_indicator_view.h"
#include "platform/geometry.h"

namespace marlet {

class Image;
class View;
class Window;

// Makes the platform's windows, views and images, runs view transitions, and knows the main
// screen.
class ViewFactory {
  public:
    using Animations = std::function<void()>;
    // True when the transition ran to its end.
    using Completion = std::function<void(bool finished)>;

    virtual ~ViewFactory() = default;

    virtual Rect mainScreenBounds() const = 0;
    // Device pixels per point.
    virtual double mainScreenScale() const = 0;
    virtual std::shared_ptr<Window> makeWindow(const Rect& frame) = 0;
    virtual std::shared_ptr<View> makeView(const Rect& frame) = 0;
    // A view in the ImageView role, without an image.
    virtual std::shared_ptr<View> makeImageView(const Rect& frame) = 0;
    // A view in the ActivityIndicatorView role, at its style's size at the origin, stopped.
    virtual std::shared_ptr<View> makeActivityIndicatorView(ActivityIndicatorStyle style) = 0;
    // The image of that name in the application's bundle: "name" finds name.png, preferring the
    // file for the screen's scale (name@2x.png), and a name with an extension finds that file
    // the same way; a name may lead into the bundle's folders. None when there is none.
    virtual std::shared_ptr<Image> imageNamed(std::string_view name) = 0;
    // Runs the animations, which change the alpha of views in the view's tree, so that the
    // changes show gradually over the duration, then the completion on the main thread.
    virtual void transitionWithView(View& view, double seconds, Animations animations,
                                    Completion completion) = 0;
};

}  // namespace marlet
