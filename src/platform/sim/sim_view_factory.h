#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/view_factory.h"

namespace marlet {

class MainLoop;
class SimWindow;

// Makes sim windows and views on a screen of a settable size and scale, and keeps the windows.
// Images are the ones a test adds, by name; a transition applies its changes at once and
// completes once its duration has passed on the main loop's clock.
class SimViewFactory final : public ViewFactory {
  public:
    struct Transition {
        const View* view;
        double seconds;
    };

    explicit SimViewFactory(MainLoop& mainLoop) : mainLoop_(mainLoop) {}

    Rect mainScreenBounds() const override { return screenBounds_; }
    double mainScreenScale() const override { return screenScale_; }
    std::shared_ptr<Window> makeWindow(const Rect& frame) override;
    std::shared_ptr<View> makeView(const Rect& frame) override;
    std::shared_ptr<View> makeImageView(const Rect& frame) override;
    std::shared_ptr<View> makeActivityIndicatorView(ActivityIndicatorStyle style) override;
    std::shared_ptr<Image> imageNamed(std::string_view name) override;
    void transitionWithView(View& view, double seconds, Animations animations,
                            Completion completion) override;

    void setMainScreenBounds(const Rect& bounds) { screenBounds_ = bounds; }
    void setMainScreenScale(double scale) { screenScale_ = scale; }
    // imageNamed finds an image of that size under exactly that name.
    void addImage(std::string name, Size size) { images_[std::move(name)] = size; }
    // The windows made so far, oldest first.
    const std::vector<std::shared_ptr<SimWindow>>& windows() const { return windows_; }
    const std::vector<Transition>& transitions() const { return transitions_; }
    // Every name imageNamed was asked for, in order.
    const std::vector<std::string>& imageRequests() const { return imageRequests_; }

  private:
    MainLoop& mainLoop_;
    // An iPhone 8 in portrait, in points.
    Rect screenBounds_{0, 0, 375, 667};
    double screenScale_ = 2;
    std::map<std::string, Size, std::less<>> images_;
    std::vector<std::shared_ptr<SimWindow>> windows_;
    std::vector<Transition> transitions_;
    std::vector<std::string> imageRequests_;
};

}  // namespace marlet
