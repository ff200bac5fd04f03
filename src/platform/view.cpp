#include "platform/view.h"

#include <algorithm>

namespace marlet {

void View::addFrameObserver(const void* observer, std::function<void()> changed) {
    removeFrameObserver(observer);
    frameObservers_.emplace_back(observer, std::move(changed));
}

void View::removeFrameObserver(const void* observer) {
    std::erase_if(frameObservers_, [observer](const auto& entry) { return entry.first == observer; });
}

void View::frameWasSet() const {
    // An observer may add or remove observers while it hears the change.
    const auto observers = frameObservers_;
    for (const auto& [observer, changed] : observers) {
        changed();
    }
}

}  // namespace marlet
