#pragma once

// Positions and rectangles of the desktop. Points are the logical unit of the
// screen (a Retina screen has 2 physical pixels per point); physical values are
// pixels. Which origin a value has is said where it is used.

namespace tamsel::platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;

    // Edges included.
    bool contains(Point p) const
    {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

}  // namespace tamsel::platform
