#pragma once

// How a piano roll maps quarter notes and pitches to points: rows, note rectangles and the
// hit test of the pointer tools.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/editing/RollGeometry.h"
#include "core/editing/RollRows.h"
#include "core/model/PartNote.h"

namespace cadrillo {

struct RollMetrics {
    // Which part of a note the pointer is over.
    enum class Zone { body, start, end };

    struct Hit {
        std::size_t index = 0;
        Zone zone = Zone::body;
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    // Zoom limits, in points.
    static constexpr double minimumQuarterWidth = 6;
    static constexpr double maximumQuarterWidth = 640;
    static constexpr double minimumRowHeight = 5;
    static constexpr double maximumRowHeight = 44;

    double lengthQuarters = 0;  // the content's length
    double quartersPerBar = 4;
    double quartersPerBeat = 1;
    int lowest = 0;                     // the lowest pitch row
    int highest = 127;                  // the highest pitch row
    double quarterWidth = 40;           // points per quarter note
    double rowHeight = 12;              // points per pitch row
    std::optional<RollRows> collapsed;  // when set, only these rows show

    RollMetrics() = default;
    RollMetrics(int lowest, int highest, double lengthQuarters, double quartersPerBar,
                double quartersPerBeat, double quarterWidth, double rowHeight)
        : lengthQuarters(lengthQuarters),
          quartersPerBar(quartersPerBar),
          quartersPerBeat(quartersPerBeat),
          lowest(lowest),
          highest(highest),
          quarterWidth(quarterWidth),
          rowHeight(rowHeight) {}

    int rowCount() const;
    // The pitch's row, counted from the top.
    int row(int pitch) const;
    // At least one quarter note wide.
    RollSize contentSize() const;
    double x(QuarterNotes quarter) const;
    // Held within 0 ... lengthQuarters.
    QuarterNotes quarter(double x) const;
    double y(int pitch) const;
    // The pitch of the row at y, held to the rows shown.
    int pitch(double y) const;
    // The shown pitches from `from` down to `downTo`, top row first.
    std::vector<int> pitches(int from, int downTo) const;

    // At least 3 points wide and 2 high, half a point below the row's top.
    RollRect noteRect(const PartNote& note) const;
    // The topmost note (the last in the list) under the point and the zone hit. `generous`
    // grows the rectangles and edge zones for coarse pointers.
    std::optional<Hit> hitTest(const std::vector<PartNote>& notes, bool generous,
                               RollPoint point) const;

    friend bool operator==(const RollMetrics&, const RollMetrics&) = default;
};

}  // namespace cadrillo
