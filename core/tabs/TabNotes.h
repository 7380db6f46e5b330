#pragma once

// What the part player sounds for a tab: timed notes and pitch-bend events in quarter
// notes from the part's start, the measures played in performance order (repeats
// unrolled, at most 10,000 measures), techniques and beat effects rendered as
// velocities, lengths and bend curves. Pitch bends assume a range of two semitones.
// Notes on strings the tuning lacks, and pitches outside MIDI's range, are not played.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"
#include "core/tabs/TabPart.h"

namespace cadrillo::TabNotes {

// The written place of a note, however often repeats play it.
struct WrittenKey {
    std::size_t measure = 0;
    std::size_t beat = 0;
    int string = 1;

    friend bool operator==(const WrittenKey&, const WrittenKey&) = default;
    friend auto operator<=>(const WrittenKey&, const WrittenKey&) = default;
};

struct Performance {
    std::vector<PartNote> notes;
    std::vector<ControllerEvent> bends;
};

inline constexpr std::size_t maxPlayedMeasures = 10'000;

// 8192 + 4096 a semitone, rounded half away from zero, within 0...16383.
std::int64_t bendValue(double semitones);
// Semitones above the open string at which a natural harmonic at the fret sounds; none
// for a fret that sounds as fretted.
std::optional<int> harmonicOffset(int fret);

std::vector<std::size_t> playOrder(const TabPart& part);
QuarterNotes length(const TabPart& part);
Performance build(const TabPart& part);
std::vector<PartNote> notes(const TabPart& part);
std::vector<ControllerEvent> bends(const TabPart& part);
// Per written measure, per beat, where it first sounds; a measure never reached sounds
// at the end.
std::vector<std::vector<QuarterNotes>> beatStarts(const TabPart& part);
// The written (measure, beat) sounding at the position; none before 0 and from the end.
std::optional<std::pair<std::size_t, std::size_t>> writtenPosition(const TabPart& part,
                                                                   QuarterNotes position);

}  // namespace cadrillo::TabNotes
