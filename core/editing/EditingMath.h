#pragma once

// Number rules shared by the note operations: the position tolerance, rounding to a grid,
// and what a value that is not finite reads as. Internal to the editing area.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/model/TimeUnits.h"

namespace cadrillo::editing {

// Positions closer than this are the same position.
inline constexpr double tolerance = 1e-9;
inline constexpr QuarterNotes oneTick = QuarterNotes(1.0 / noteTicksPerQuarter);
inline constexpr QuarterNotes halfTick = QuarterNotes(0.5 / noteTicksPerQuarter);

[[nodiscard]] inline bool isFinite(QuarterNotes q) {
    return std::isfinite(q.value());
}

// A time value that is not finite (a position, a change, a step, a length) reads as 0: a
// position as the part's start, a change as none, a step as no grid.
[[nodiscard]] inline QuarterNotes finiteOrZero(QuarterNotes q) {
    return isFinite(q) ? q : QuarterNotes(0);
}
[[nodiscard]] inline double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// The grid line nearest to t (halves away from zero) when the step is above 0; t itself
// without a grid, or when the step is too fine for t to be counted in it.
[[nodiscard]] inline QuarterNotes roundToGrid(QuarterNotes t, QuarterNotes step) {
    if (!(step > QuarterNotes(0))) return t;
    const QuarterNotes snapped = step * std::round(t / step);
    return isFinite(snapped) ? snapped : t;
}

// The grid line at or below t, a position within the tolerance below a line counting as on
// it; t itself without a grid.
[[nodiscard]] inline QuarterNotes floorToGrid(QuarterNotes t, QuarterNotes step) {
    if (!(step > QuarterNotes(0))) return t;
    const QuarterNotes snapped = step * std::floor(t / step + tolerance);
    return isFinite(snapped) ? snapped : t;
}

// Whether i names an element of a list of n.
[[nodiscard]] inline bool isIndex(std::int64_t i, std::size_t n) {
    return i >= 0 && static_cast<std::uint64_t>(i) < n;
}

// a + b held within the 64-bit range.
[[nodiscard]] inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// A whole number within lowest ... highest for any real: NaN reads as `otherwise`.
[[nodiscard]] inline std::int64_t clampedWhole(double x, std::int64_t lowest, std::int64_t highest,
                                               std::int64_t otherwise) {
    if (std::isnan(x)) return otherwise;
    if (x <= static_cast<double>(lowest)) return lowest;
    if (x >= static_cast<double>(highest)) return highest;
    return static_cast<std::int64_t>(x);
}

// Every velocity a transform writes is 1 ... 127, every pitch 0 ... 127.
[[nodiscard]] inline std::uint8_t midiVelocity(std::int64_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 1, 127));
}
[[nodiscard]] inline std::uint8_t midiPitch(std::int64_t p) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(p, 0, 127));
}

}  // namespace cadrillo::editing
