#pragma once

// Corrects typical transcription errors of guitar and bass stems against an onset
// envelope of the same audio (about 200 values a second): overtones reported as notes,
// held notes broken up, attacks inside notes, starts beside their attacks, and notes out
// of an instrument's range. Pure functions; each returns a new list.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/analysis/FoundNote.h"
#include "core/analysis/NoteCleanupSteps.h"
#include "core/model/NoteSource.h"

namespace cadrillo {

namespace NoteCleanup {

// A closed range of MIDI notes.
using PitchRange = std::pair<std::int64_t, std::int64_t>;

// Guitar: overtones and range; bass: restrikes and range; none for the others.
NoteCleanupSteps steps(NoteSource source);
// Guitar 35-88, bass 23-67; none for the others.
std::optional<PitchRange> pitchRange(NoteSource source);

// The steps asked for, the envelope's only when it holds a value; sorted by start time,
// then pitch.
std::vector<FoundNote> run(std::vector<FoundNote> notes, const NoteCleanupSteps& steps,
                           std::optional<PitchRange> range,
                           std::optional<std::span<const float>> envelope, double framesPerSecond);

// 0.3 x the mean of the greatest 2 % of the values (at least one), at least 0.000001;
// infinite for an empty envelope.
double attackThreshold(std::span<const float> envelope);

std::vector<FoundNote> range(std::vector<FoundNote> notes, std::optional<PitchRange> range);
std::vector<FoundNote> overtones(const std::vector<FoundNote>& notes);
std::vector<FoundNote> restrikes(std::vector<FoundNote> notes, std::span<const float> envelope,
                                 double framesPerSecond);
std::vector<FoundNote> splits(const std::vector<FoundNote>& notes, std::span<const float> envelope,
                              double framesPerSecond);
std::vector<FoundNote> snap(std::vector<FoundNote> notes, std::span<const float> envelope,
                            double framesPerSecond, Seconds window);

// Two transcriptions of the same music joined: notes of equal pitch starting within
// `within` of each other become one; the others stay when loud enough.
std::vector<FoundNote> merge(const std::vector<FoundNote>& notes,
                             const std::vector<FoundNote>& other, float minAmplitude,
                             Seconds within);

}  // namespace NoteCleanup

}  // namespace cadrillo
