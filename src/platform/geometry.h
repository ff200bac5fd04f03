#pragma once

namespace marlet {

// Points, sizes and rectangles in the platform's logical units.
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Size size() const { return {width, height}; }
    // The same size at the origin: a frame's bounds.
    Rect bounds() const { return {0, 0, width, height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace marlet
