#pragma once

// The square cut out of a rectangular picture before it becomes cover art: a zoom and a
// movable centre, kept so that the square always lies inside the picture.

#include <cstddef>
#include <functional>

namespace cadrillo {

struct SquareCrop {
    // The square's corner with the smallest coordinates and its side, in source pixels.
    struct Rect {
        double x = 0;
        double y = 0;
        double side = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 8;

    double width = 1;
    double height = 1;
    double zoom = 1;  // 1 shows the largest square that fits
    double centerX = 0.5;
    double centerY = 0.5;

    // The largest square, in the middle of a picture of this size (each at least 1).
    SquareCrop(double width, double height);
    // Sizes at least 1, zoom within 1 to 8, the centre pulled inside.
    SquareCrop(double width, double height, double zoom, double centerX, double centerY);

    double side() const;
    Point center() const { return {centerX, centerY}; }
    Rect rect() const;

    void setZoom(double zoom);
    // Moves the centre by source pixels; the square stops at the picture's edges.
    void pan(double dx, double dy);

    // Needs no crop: the sides differ by at most one pixel.
    static bool isSquare(double width, double height);

    friend bool operator==(const SquareCrop&, const SquareCrop&) = default;

  private:
    void clampCenter();
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::SquareCrop> {
    std::size_t operator()(const cadrillo::SquareCrop& crop) const noexcept;
};
