/*
 * Keeps a square inside a picture as it is zoomed and moved. The zoom fixes the side, the side
 * limits where the centre may lie, and rect() turns both into a corner and a side. Each
 * constructor and mutator here leaves the centre valid, so a new mutator must end with
 * clampCenter() too.
 */
#include "core/theory/SquareCrop.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

// The lower bound first, so a band narrower than nothing still gives its lower end.
double clampLowFirst(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

// Inside the parentheses a bare width is the parameter, so this->width is needed to read the
// raised field: a width of 0 gives a centre of 0.5. This relies on width and height being declared
// before the centre.
SquareCrop::SquareCrop(double width, double height)
    : width(std::max(width, 1.0)),
      height(std::max(height, 1.0)),
      zoom(1),
      centerX(this->width / 2),
      centerY(this->height / 2) {}

SquareCrop::SquareCrop(double width, double height, double zoom, double centerX, double centerY)
    : width(std::max(width, 1.0)),
      height(std::max(height, 1.0)),
      zoom(std::min(std::max(zoom, minimumZoom), maximumZoom)),
      centerX(centerX),
      centerY(centerY) {
    clampCenter();
}

double SquareCrop::side() const {
    return std::min(width, height) / zoom;
}

SquareCrop::Rect SquareCrop::rect() const {
    // The fields are public, so the centre may have been set without clampCenter(); the corner is
    // therefore limited again here.
    const double s = side();
    return {clampLowFirst(centerX - s / 2, 0, width - s),
            clampLowFirst(centerY - s / 2, 0, height - s), s};
}

void SquareCrop::setZoom(double newZoom) {
    zoom = std::min(std::max(newZoom, minimumZoom), maximumZoom);
    // Zooming out enlarges the square, so a centre that was valid near an edge may have to move
    // inwards.
    clampCenter();
}

void SquareCrop::pan(double dx, double dy) {
    centerX += dx;
    centerY += dy;
    clampCenter();
}

bool SquareCrop::isSquare(double width, double height) {
    return std::fabs(width - height) <= 1;
}

void SquareCrop::clampCenter() {
    // In a 400 by 300 picture at zoom 2 the side is 150, so centerX stays within 75 to 325 and
    // centerY within 75 to 225.
    const double half = side() / 2;
    centerX = clampLowFirst(centerX, half, width - half);
    centerY = clampLowFirst(centerY, half, height - half);
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::SquareCrop>::operator()(
    const cadrillo::SquareCrop& crop) const noexcept {
    std::size_t seed = 0;
    // Adding 0.0 turns -0.0 into 0.0, so crops that compare equal also hash equally.
    for (double value : {crop.width, crop.height, crop.zoom, crop.centerX, crop.centerY})
        seed ^=
            std::hash<double>{}(value + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
