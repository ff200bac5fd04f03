#pragma once

#include <cstdint>

namespace marlet {

// Answers the platform's questions about screen orientation (the screen-orientation plugin
// changes the answers through the view controller).
class MLTScreenOrientationDelegate {
  public:
    virtual ~MLTScreenOrientationDelegate() = default;

    // Mask of the platform's orientation bits.
    virtual std::uint32_t supportedInterfaceOrientations() const = 0;
    virtual bool shouldAutorotate() const = 0;
};

}  // namespace marlet
