#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace marlet {

// How a view follows its parent's size changes (the platform's mask bits).
enum AutoresizingMask : std::uint32_t {
    kAutoresizingNone = 0,
    kAutoresizingFlexibleLeftMargin = 1,
    kAutoresizingFlexibleWidth = 2,
    kAutoresizingFlexibleRightMargin = 4,
    kAutoresizingFlexibleTopMargin = 8,
    kAutoresizingFlexibleHeight = 16,
    kAutoresizingFlexibleBottomMargin = 32,
};

// A rectangle on screen that holds subviews. Parents own their subviews.
class View {
  public:
    virtual ~View() = default;

    virtual Rect frame() const = 0;
    // Tells the frame's observers once the frame is set.
    virtual void setFrame(const Rect& frame) = 0;
    Rect bounds() const { return frame().bounds(); }

    // The observer hears every setting of the frame (and with it of the bounds), also one that
    // leaves it as it was, until it is removed; one entry per observer.
    void addFrameObserver(const void* observer, std::function<void()> changed);
    // Nothing happens when it does not observe.
    void removeFrameObserver(const void* observer);

    // None: transparent, the platform's default.
    virtual std::optional<Color> backgroundColor() const = 0;
    virtual void setBackgroundColor(std::optional<Color> color) = 0;

    virtual std::uint32_t autoresizingMask() const = 0;
    virtual void setAutoresizingMask(std::uint32_t mask) = 0;

    // Front-most last.
    virtual std::vector<std::shared_ptr<View>> subviews() const = 0;
    // Adds the view in front of the others.
    virtual void addSubview(std::shared_ptr<View> view) = 0;
    // Moves a subview behind its siblings; other views are ignored.
    virtual void sendSubviewToBack(const View& view) = 0;
    // Leaves the superview; nothing happens without one.
    virtual void removeFromSuperview() = 0;

    // A hidden view is not drawn and takes no touches, nor do its subviews.
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    // From 0 (transparent) to 1 (opaque), applied to the subviews too.
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // False: touches on the view and its subviews are ignored.
    virtual bool isUserInteractionEnabled() const = 0;
    virtual void setUserInteractionEnabled(bool enabled) = 0;

  protected:
    // Each implementation of setFrame ends with this.
    void frameWasSet() const;

  private:
    std::vector<std::pair<const void*, std::function<void()>>> frameObservers_;
};

}  // namespace marlet
