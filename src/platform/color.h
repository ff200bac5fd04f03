#pragma once

namespace marlet {

// A colour with components from 0.0 to 1.0.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace marlet
