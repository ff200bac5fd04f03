#pragma once

#include <optional>
#include <vector>

#include "bridge/plugin.h"

namespace marlet {

class MLTInvokedUrlCommand;

// Lets the page lock the screen to a set of orientations and unlock it: narrows the view
// controller's supported orientations, forces the device into an allowed orientation when it
// locks, and on unlock returns it to the orientation it had before the first lock.
class MLTOrientation : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // The page's mask (argument 0): bits 1 portrait, 2 upside down, 4 landscape left,
    // 8 landscape right; 15 unlocks.
    void screenOrientation(const MLTInvokedUrlCommand& command);

    bool isLocked() const { return isLocked_; }
    int lastOrientation() const { return lastOrientation_; }

    // Pure rules.
    // The interface orientations the mask's bits stand for, in the order of the bits.
    static std::vector<int> orientationsForMask(std::int64_t mask);
    // The orientation a lock forces the device into, by the mask's exact value.
    static std::optional<int> forcedOrientation(std::int64_t mask);
    // The mask from the page's argument, read as an integer: numbers and booleans by value,
    // text by its leading digits, anything else 0.
    static std::int64_t maskFromArgument(const std::optional<Value>& argument);

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    bool isLocked_ = false;
    int lastOrientation_ = 0;
};

}  // namespace marlet
