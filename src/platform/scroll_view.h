#pragma once

namespace marlet {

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
};

}  // namespace marlet
