#pragma once

#include <cmath>

namespace marlet {

// A 2D affine transform, as the platform's views take it: x' = a x + c y + tx,
// y' = b x + d y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform rotation(double radians) {
        return {std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0};
    }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace marlet
