#pragma once

// Notes that strike together are softened, so a stacked chord is not much louder than
// one note.

#include <cstdint>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

namespace ChordStaging {

inline constexpr double windowSeconds = 0.03;
inline constexpr double exponent = 0.4;

// The grouping window at a tempo; tempos below 1 bpm count as 1.
QuarterNotes window(QuarterTempo bpm);
// n^-0.4 for a group of n > 1, else 1.
double gain(std::size_t notes);
// One gain a start, in the starts' order. A group is anchored at its earliest start and
// does not grow by chaining.
std::vector<double> groupGains(const std::vector<QuarterNotes>& starts, QuarterNotes window);
std::uint8_t stagedVelocity(std::uint8_t velocity, double gain);
// Pairs notes and gains in order, as many as the shorter list holds; other notes keep
// their velocity.
std::vector<PartNote> apply(std::vector<PartNote> notes, const std::vector<double>& gains);
std::vector<PartNote> stage(std::vector<PartNote> notes, QuarterTempo bpm);

}  // namespace ChordStaging

}  // namespace cadrillo
