#pragma once

#include <cstdint>

namespace marlet {

// Interface orientations: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left; each
// one's bit in an orientation mask is 1 << orientation.
inline constexpr std::uint32_t orientationBit(int orientation) {
    return orientation >= 1 && orientation <= 4 ? 1U << orientation : 0;
}

inline constexpr bool isLandscapeOrientation(int orientation) {
    return orientation == 3 || orientation == 4;
}

// The orientation the interface takes when it may turn: the device's if the mask allows it,
// else the current one if the mask allows it, else the first the mask allows (portrait,
// landscape right, landscape left, upside down). Without permission to turn, or with an empty
// mask, the current one.
int interfaceOrientationFor(int deviceOrientation, int current, std::uint32_t supported,
                            bool mayTurn);

}  // namespace marlet
