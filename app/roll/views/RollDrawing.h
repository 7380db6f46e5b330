#pragma once

// What the roll's canvases decide before they paint: the time grid's lines, the ruler's
// bars, note labels, the cycle a ruler drag sets, the overview's box and where the help
// tag and tool menu sit. Plain functions of the geometry, so each is checked by itself and
// the paint only draws what they answer.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "core/editing/RollGeometry.h"
#include "core/editing/RollMetrics.h"
#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"

namespace cadrillo::RollDrawing {

struct GridLine {
    enum class Kind { bar, beat, division };
    double quarter = 0;
    Kind kind = Kind::division;
    friend bool operator==(const GridLine&, const GridLine&) = default;
};
// The lines over the visible span, never closer than 7 points: the step coarsens to the
// beat, then to the bar. Only from 0 to the part's end, its end included.
std::vector<GridLine> gridLines(const RollMetrics& metrics, double minX, double maxX, double step);

// The pitches whose rows meet the vertical span, top row first.
std::vector<int> visiblePitches(const RollMetrics& metrics, double minY, double maxY);

// The label of a note drawn in the rectangle: name and velocity with labels on (52 points
// wide at least), the name alone with them off (30 at least), else none; none under 11
// points high.
QString noteLabel(const PartNote& note, const RollRect& rect, bool labelsOn);

struct RulerBar {
    long long index = 0;  // from 0; numbered from 1
    double x = 0;
    bool numbered = false;
    bool ticks = false;
    friend bool operator==(const RulerBar&, const RulerBar&) = default;
};
// The bars from the one at the left edge to the first past the right edge of a ruler
// `width` wide scrolled to `viewportX`.
std::vector<RulerBar> rulerBars(const RollMetrics& metrics, double viewportX, double width);

// The cycle a ruler drag between two quarters sets: whole beats, within the part; none when
// empty.
struct Cycle {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const Cycle&, const Cycle&) = default;
};
std::optional<Cycle> cycleOfDrag(double a, double b, const TimeSignature& meter, double partLength);

// The overview's box for the visible part, in a strip `width` wide.
QRectF overviewBox(const RollMetrics& metrics, const RollRect& viewport, double width);

// Top-left corners, in content points.
QPointF helpTagOrigin(RollPoint at);
QPointF toolMenuOrigin(RollPoint at, const RollRect& viewport);

}  // namespace cadrillo::RollDrawing
