#pragma once

// The notes a part plays when its score has marks: dynamics and hairpins set the
// loudness, accents and marcatos add weight, and tenuto, staccato, staccatissimo,
// marcato and slurs change how long notes sound. The stored notes are never changed.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReading.h"

namespace cadrillo::ScorePerformance {

// A dynamic at its tick or a hairpin at its start.
using LevelEvent = std::variant<DynamicMark, HairpinMark>;
// One staff's events by tick, dynamics before hairpins on one tick, else in list order.
using LevelEvents = std::vector<std::pair<ScoreTicks, LevelEvent>>;

LevelEvents levelEvents(const ScoreMarks& marks, std::int64_t staff);

// The loudness (a MIDI velocity, fractional under a hairpin) at tick `at`; none when no
// mark sets one. `window` is one beat, `median` the part's median velocity.
std::optional<double> level(ScoreTicks at, const LevelEvents& events, ScoreTicks window,
                            double median);

// The notes to play, same count and order.
std::vector<PartNote> velocities(const std::vector<PartNote>& notes, const ScoreReading& reading,
                                 const ScoreMarks& marks, const TimeSignature& timeSignature);

}  // namespace cadrillo::ScorePerformance
