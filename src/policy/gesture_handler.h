#pragma once

#include <memory>

#include "bridge/plugin.h"

namespace marlet {

class LongPressGestureRecognizer;

// Puts a long-press recogniser on the web view's content when the preferences ask for it, so
// that long presses are taken and ignored rather than raising the magnifier.
class MLTGestureHandler : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void pluginInitialize() override;
    void applyLongPressFix();
    // Logs once per recognised press of this plugin's recogniser.
    void handleLongPressGestures(LongPressGestureRecognizer& sender);

    // None unless "SuppressesLongPressGesture" is on.
    const std::shared_ptr<LongPressGestureRecognizer>& lpgr() const { return lpgr_; }

  private:
    std::shared_ptr<LongPressGestureRecognizer> lpgr_;
};

}  // namespace marlet
