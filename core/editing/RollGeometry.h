#pragma once

// Points, sizes and rectangles of the roll's geometry, in points with the origin at the top
// left, x to the right and y downward.

namespace cadrillo {

struct RollPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const RollPoint&, const RollPoint&) = default;
};

struct RollSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const RollSize&, const RollSize&) = default;
};

struct RollRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    // The low edges belong to the rectangle, the high edges do not.
    bool contains(RollPoint p) const {
        return p.x >= x && p.x < right() && p.y >= y && p.y < bottom();
    }
    // Grown by dx on the left and the right and by dy at the top and the bottom.
    RollRect grown(double dx, double dy) const {
        return {x - dx, y - dy, width + 2 * dx, height + 2 * dy};
    }

    friend bool operator==(const RollRect&, const RollRect&) = default;
};

}  // namespace cadrillo
