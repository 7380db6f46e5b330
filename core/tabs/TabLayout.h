#pragma once

// Rows of measures for the tab staff and the places of beats inside a measure. Widths
// come from a fixed width per note value, not from tick lengths; rows are filled
// greedily and stretched to the width they are drawn at. Meters that are not valid are
// taken as 4/4.

#include <cstddef>
#include <vector>

#include "core/model/TimeSignature.h"
#include "core/tabs/TabDuration.h"
#include "core/tabs/TabMeasure.h"
#include "core/tabs/TabPart.h"

namespace cadrillo {

enum class TabFill { exact, under, over };

namespace TabLayout {

// The blank at each end of a measure.
inline constexpr double measureMargin = 12;

struct Row {
    // Measure indices [first, end).
    std::size_t first = 0;
    std::size_t end = 0;
    std::vector<double> widths;

    std::size_t measureCount() const { return widths.size(); }

    friend bool operator==(const Row&, const Row&) = default;
};

// 62 for a whole note down to 22 for a 64th; dotted beats 1.25 times as wide.
double beatWidth(const TabDuration& duration);
// Both margins and the beats' widths.
double naturalWidth(const TabMeasure& measure);
// Closed rows are stretched to the width (never shrunk); the last row keeps its
// natural widths. A measure wider than the width gets a row of its own.
std::vector<Row> rows(const TabPart& part, double width);
// The centre of each beat from the measure's left edge, drawn at that width.
std::vector<double> beatCentres(const TabMeasure& measure, double width);
// The measure's ticks against a full bar of the meter.
TabFill fill(const TabMeasure& measure, const TimeSignature& meter);
// Runs of beamable beats (eighths and shorter with notes) within one beat of the meter
// (a dotted quarter in 3/8, 6/8, 9/8 and 12/8).
std::vector<std::vector<std::size_t>> beamGroups(const TabMeasure& measure,
                                                 const TimeSignature& meter);
// Runs of triplet beats, each closed once it fills the length of two plain notes.
std::vector<std::vector<std::size_t>> tripletGroups(const TabMeasure& measure);
// 1 for an eighth up to 4 for a 64th, else 0.
int beams(int value);

}  // namespace TabLayout

}  // namespace cadrillo
