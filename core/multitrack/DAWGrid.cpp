/*
 * Derives beat and bar lengths in quarter notes from a meter, then builds the snap step and the
 * bar count on them. In 6/8 a beat is 0.5 and a bar 3.
 */
#include "core/multitrack/DAWGrid.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

std::string_view label(DAWSnap snap) {
    switch (snap) {
        case DAWSnap::bar:
            return "Bar";
        case DAWSnap::beat:
            return "Beat";
        case DAWSnap::half:
            return "½ Beat";
        case DAWSnap::quarter:
            return "¼ Beat";
        case DAWSnap::off:
            return "Off";
    }
    return {};
}

namespace DAWGrid {

QuarterNotes beatQuarters(TimeSignature meter) {
    return QuarterNotes(4.0 / static_cast<double>(std::max<std::int64_t>(meter.unit, 1)));
}

QuarterNotes barQuarters(TimeSignature meter) {
    return beatQuarters(meter) * static_cast<double>(std::max<std::int64_t>(meter.beats, 1));
}

// In 4/4 a length of 9 is 2.25 bars and gives 3; 8.000000001 gives 2, as the 1e-9 absorbs rounding
// noise.
std::int64_t editorBars(QuarterNotes length, TimeSignature meter) {
    const double bars = std::ceil(length / barQuarters(meter) - 1e-9);
    // Written as a negation so that NaN also ends up as 1.
    if (!(bars >= 1)) return 1;
    // The cap comes before the cast, since converting a double too large for the integer is
    // undefined.
    return static_cast<std::int64_t>(std::min(bars, 100000.0));
}

QuarterNotes step(DAWSnap snap, TimeSignature meter) {
    switch (snap) {
        case DAWSnap::bar:
            return barQuarters(meter);
        case DAWSnap::beat:
            return beatQuarters(meter);
        case DAWSnap::half:
            return beatQuarters(meter) * 0.5;
        case DAWSnap::quarter:
            return beatQuarters(meter) * 0.25;
        case DAWSnap::off:
            return QuarterNotes(0);
    }
    return QuarterNotes(0);
}

// With half in 6/8 the step is 0.25, so 1.1 becomes 1.0. Off has step 0 and skips the division.
QuarterNotes snap(QuarterNotes position, DAWSnap snap, TimeSignature meter) {
    const double s = step(snap, meter).value();
    double p = position.value();
    if (s > 0) p = s * std::round(p / s);
    return QuarterNotes(p > 0 ? p : 0.0);
}

}  // namespace DAWGrid

}  // namespace cadrillo
