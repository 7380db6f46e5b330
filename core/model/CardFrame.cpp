/*
 * Keeps corkboard cards within their limits while they are dragged and when they are read back.
 * Dragging works out a raw frame and then passes it through sanitized(), as fromJSON does, so the
 * frames both return are within the limits.
 */
#include "core/model/CardFrame.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

double limited(double v, double lower, double upper) {
    // Positive infinity also gives the lower limit, not the upper one, because the finiteness test
    // comes first.
    if (!std::isfinite(v) || v <= lower) return lower;
    return std::min(v, upper);
}

}  // namespace

CardFrame CardFrame::sanitized() const {
    return CardFrame{limited(x, 0, maxCoordinate), limited(y, 0, maxCoordinate),
                     limited(width, minWidth, maxCoordinate),
                     limited(height, minHeight, maxCoordinate)};
}

CardFrame CardFrame::dragged(CardHandle handle, double dx, double dy) const {
    if (handle == CardHandle::move) return CardFrame{x + dx, y + dy, width, height}.sanitized();
    double newX = x;
    double newWidth = width;
    double newHeight = height;
    switch (handle) {
        case CardHandle::leading:
        case CardHandle::bottomLeading: {
            // The right edge stays; the left edge stops at the minimum width and at 0.
            double right = x + width;
            // From x 100 and width 300, dx -150 asks for 450 but gets 400, with x at 0; dx 100
            // asks for 200 but gets 240, with x at 160.
            newWidth = std::min(std::max(minWidth, width - dx), right);
            newX = right - newWidth;
            break;
        }
        case CardHandle::trailing:
        case CardHandle::bottomTrailing:
            newWidth = width + dx;
            break;
        // A move has already returned above; it is named here so that the switch covers every
        // handle.
        case CardHandle::move:
        case CardHandle::bottom:
            break;
    }
    if (handle == CardHandle::bottom || handle == CardHandle::bottomLeading ||
        handle == CardHandle::bottomTrailing)
        newHeight = height + dy;
    return CardFrame{newX, y, newWidth, newHeight}.sanitized();
}

bool CardFrame::intersects(const CardFrame& other) const {
    // The comparisons are strict, so cards that only share an edge do not intersect.
    return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
}

CardFrame CardFrame::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return CardFrame{r.require<double>("x"), r.require<double>("y"), r.require<double>("width"),
                     r.require<double>("height")}
        .sanitized();
}

JSONValue CardFrame::toJSON() const {
    RecordWriter w;
    w.set("x", x);
    w.set("y", y);
    w.set("width", width);
    w.set("height", height);
    return std::move(w).finish();
}

}  // namespace cadrillo
