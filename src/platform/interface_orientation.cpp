/*
 * Picks the first supported orientation from the device's, the current one and a fixed order,
 * keeping the current one if turning is barred or nothing fits.
 */
#include "platform/interface_orientation.h"

#include <initializer_list>

namespace marlet {

int interfaceOrientationFor(int deviceOrientation, int current, std::uint32_t supported,
                            bool mayTurn) {
    if (!mayTurn) {
        return current;
    }
    if ((supported & orientationBit(deviceOrientation)) != 0) {
        return deviceOrientation;
    }
    if ((supported & orientationBit(current)) != 0) {
        return current;
    }
    // With device 2, current 1 and only 3 and 4 supported, this gives 3.
    for (int orientation : {1, 3, 4, 2}) {
        if ((supported & orientationBit(orientation)) != 0) {
            return orientation;
        }
    }
    return current;
}

}  // namespace marlet
