#pragma once

#include "platform/scroll_view.h"
#include "platform/sim/sim_view.h"

namespace marlet {

// A sim view in the scroll-view role.
class SimScrollView final : public SimView, public ScrollView {
  public:
    using SimView::SimView;
};

}  // namespace marlet
