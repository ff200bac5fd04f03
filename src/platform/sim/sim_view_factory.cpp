#include "platform/sim/sim_view_factory.h"

#include "platform/sim/sim_view.h"
#include "platform/sim/sim_window.h"

namespace marlet {

std::shared_ptr<Window> SimViewFactory::makeWindow(const Rect& frame) {
    auto window = std::make_shared<SimWindow>(frame);
    windows_.push_back(window);
    return window;
}

std::shared_ptr<View> SimViewFactory::makeView(const Rect& frame) {
    return std::make_shared<SimView>(frame);
}

}  // namespace marlet
