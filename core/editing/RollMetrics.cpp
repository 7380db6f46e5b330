/*
 * Converts quarter notes and pitches to points and back, and finds the note under a point.
 * Vertical positions go through row(), which reads the collapsed rows when they are set and the
 * range from highest down otherwise, so y, noteRect and hitTest agree on where a pitch sits.
 * hitTest works on the rectangles of noteRect, so a change to the drawn shape also changes what
 * can be hit.
 */
#include "core/editing/RollMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

// Generous hits grow every note to a height this tall, and by this much at each end.
constexpr double generousHeight = 24;
constexpr double generousGrowth = 4;
// The widest an edge zone gets.
constexpr double edgeZone = 7;
constexpr double generousEdgeZone = 16;
// The smallest a note is drawn.
constexpr double minimumNoteWidth = 3;
constexpr double minimumNoteHeight = 2;

}  // namespace

int RollMetrics::rowCount() const {
    if (collapsed) return static_cast<int>(collapsed->pitches.size());
    return highest - lowest + 1;
}

// Without collapsed rows the result is not clamped: a pitch above highest gets a negative row.
int RollMetrics::row(int pitch) const {
    if (collapsed) return collapsed->nearestRow(pitch);
    return highest - pitch;
}

RollSize RollMetrics::contentSize() const {
    return {std::max(lengthQuarters, 1.0) * quarterWidth, rowHeight * rowCount()};
}

double RollMetrics::x(QuarterNotes quarter) const {
    return quarter.value() * quarterWidth;
}

QuarterNotes RollMetrics::quarter(double x) const {
    // The lower bound comes last, so a negative lengthQuarters gives 0.
    return QuarterNotes(std::max(std::min(x / quarterWidth, lengthQuarters), 0.0));
}

double RollMetrics::y(int pitch) const {
    return rowHeight * row(pitch);
}

int RollMetrics::pitch(double y) const {
    // Rows as 64-bit numbers, NaN as the top row, so that no point overflows.
    constexpr std::int64_t far = std::int64_t{1} << 40;
    const std::int64_t r = editing::clampedWhole(std::floor(y / rowHeight), -far, far, 0);
    if (collapsed) {
        // Without rows last is -1; the inner max keeps the clamp's bounds in order, and pitchAt
        // then gives 0.
        const auto last = static_cast<std::int64_t>(collapsed->pitches.size()) - 1;
        return collapsed->pitchAt(
            static_cast<int>(std::clamp<std::int64_t>(r, 0, std::max<std::int64_t>(last, 0))));
    }
    // With highest 127 and 12-point rows, y = 30 is row 2 and gives pitch 125.
    return static_cast<int>(
        std::clamp<std::int64_t>(highest - r, lowest, std::max(lowest, highest)));
}

std::vector<int> RollMetrics::pitches(int from, int downTo) const {
    std::vector<int> out;
    if (collapsed) {
        for (int p : collapsed->pitches)
            if (downTo <= p && p <= from) out.push_back(p);
        return out;
    }
    for (std::int64_t p = from; p >= downTo; --p)
        out.push_back(static_cast<int>(p));
    return out;
}

RollRect RollMetrics::noteRect(const PartNote& note) const {
    const double left = note.start.value() * quarterWidth;
    const double right = quarterWidth * (note.start + note.length).value();
    return {left, rowHeight * row(note.pitch) + 0.5, std::max(right - left, minimumNoteWidth),
            std::max(rowHeight - 1, minimumNoteHeight)};
}

std::optional<RollMetrics::Hit> RollMetrics::hitTest(const std::vector<PartNote>& notes,
                                                     bool generous, RollPoint point) const {
    // With 12-point rows e is 6, so a note 11 points high is hit over 23.
    const double e = generous ? std::max((generousHeight - rowHeight) * 0.5, 0.0) : 0.0;
    const double grow = generous ? generousGrowth : 0.0;
    // Counting down lets the later note win, and the test before the decrement ends the loop for
    // an empty list.
    for (std::size_t i = notes.size(); i-- > 0;) {
        const RollRect r = noteRect(notes[i]).grown(grow, e);
        if (!r.contains(point)) continue;
        // The end zone is tested first and the start zone needs room for three zones: a 12-point
        // rectangle has w = 4, and 12 > 12 fails, so it has no start zone.
        const double w = std::min(r.width / 3, generous ? generousEdgeZone : edgeZone);
        Zone zone = Zone::body;
        if (point.x >= r.right() - w)
            zone = Zone::end;
        else if (point.x <= r.left() + w && r.width > 3 * w)
            zone = Zone::start;
        return Hit{i, zone};
    }
    return std::nullopt;
}

}  // namespace cadrillo
