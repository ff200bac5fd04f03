#pragma once

namespace marlet {

// The role of a view whose content scrolls; a view that has it is also a View, and callers
// ask for the role with dynamic_cast. A web view keeps its page's content inside one.
class ScrollView {
  public:
    virtual ~ScrollView() = default;
};

}  // namespace marlet
