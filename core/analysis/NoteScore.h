#pragma once

// Found notes against the truth: onsets of equal pitch matched one to one, nearest first.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/analysis/TimedPitch.h"

namespace cadrillo {

namespace NoteScore {

struct Score {
    double precision = 0;
    double recall = 0;
    double fMeasure = 0;

    friend bool operator==(const Score&, const Score&) = default;
};

// Pairs (found index, true index) whose onsets lie within the tolerance, in the order
// they were accepted. Ends are not compared.
std::vector<std::pair<std::size_t, std::size_t>> matches(std::span<const TimedPitch> found,
                                                         std::span<const TimedPitch> truth,
                                                         Seconds tolerance);
Score score(std::span<const TimedPitch> found, std::span<const TimedPitch> truth,
            Seconds tolerance);
// Of the notes matched within 50 ms, the share whose onsets lie within the tolerance.
double onsetAccuracy(std::span<const TimedPitch> found, std::span<const TimedPitch> truth,
                     Seconds tolerance);

}  // namespace NoteScore

}  // namespace cadrillo
