#pragma once

namespace marlet {

// What the splash screen needs to know of the device to pick its launch image. Phone sizes go
// by the longer side of the main screen in points.
struct MLTDeviceKind {
    bool iPhone = false;
    bool iPad = false;
    // 480, 568, 667 and 736 points.
    bool iPhone4 = false;
    bool iPhone5 = false;
    bool iPhone6 = false;
    bool iPhone6Plus = false;
    // The screen's scale is exactly 2.
    bool retina = false;

    friend bool operator==(const MLTDeviceKind&, const MLTDeviceKind&) = default;
};

}  // namespace marlet
