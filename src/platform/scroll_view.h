#pragma once

namespace marlet {

// How quickly a scroll movement slows down once the finger has lifted: the share of its speed
// kept per millisecond (the platform's normal and fast rates).
inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

// The role of a view whose content scrolls; a view that has it is also a View, and callers
// ask for the role with dynamic_cast. A web view keeps its page's content inside one.
class ScrollView {
  public:
    virtual ~ScrollView() = default;

    // Switching scrolling off stops a scroll movement under way.
    virtual bool isScrollEnabled() const = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    // Whether the content bounces back past its edges.
    virtual bool bounces() const = 0;
    virtual void setBounces(bool bounces) = 0;
    virtual bool isHidden() const = 0;
    virtual double decelerationRate() const = 0;
    virtual void setDecelerationRate(double rate) = 0;
};

}  // namespace marlet
