#pragma once

// Recognises the chords of a take from the note-transcription model's frames: every
// candidate and a no-chord state scored on 0.05 s slots, the best path through them with
// a cost for each change, short runs absorbed, weak edges next to silence trimmed, and
// spans snapped to onsets and to the take's half beats.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/NoteFrames.h"
#include "core/follow/BeatGrid.h"
#include "core/follow/ChordCandidate.h"
#include "core/model/ChordSpan.h"

namespace cadrillo::ChordFollower {

inline constexpr double slotSeconds = 0.05;

struct SlotScores {
    std::size_t states = 0;  // candidates + 1; the last is no chord
    // slots x states: the candidates' scores, then the no-chord score.
    std::vector<float> scores;
    // slots x 88: the mean key activation of each slot's frames, zero above the highest
    // key any candidate uses.
    std::vector<float> means;
    std::vector<float> onsetStrengths;  // one per frame

    std::size_t slotCount() const { return states == 0 ? 0 : scores.size() / states; }
    std::span<const float> row(std::size_t slot) const {
        return std::span<const float>(scores).subspan(slot * states, states);
    }
};

// The caller gives at least one candidate and usable frames with at least one frame.
SlotScores slotScores(const NoteFrames& frames, const std::optional<NoteFrames>& bass,
                      const std::vector<ChordCandidate>& candidates);

// The mean best candidate score over the sounding slots: how well the candidates explain
// the frames; 0 when nothing can be scored.
float fit(const NoteFrames& frames, const std::optional<NoteFrames>& bass,
          const std::vector<ChordCandidate>& candidates);

// The take's chords in time order, none fixed; empty without candidates or usable frames.
std::vector<ChordSpan> follow(const NoteFrames& frames, const std::optional<NoteFrames>& bass,
                              const std::vector<ChordCandidate>& candidates,
                              const std::optional<BeatGrid>& grid);

// Spans named without a shape, each given as slash bass the chord's own tone that the bass
// frames hold under most of it, when that is not its root: a bass line chooses among the
// tones the chord has and never adds one. Spans with a shape or a bass keep their names.
std::vector<ChordSpan> withHeldBass(std::vector<ChordSpan> spans, const NoteFrames& bass);

// The best state per slot. similarity is states x states, 0 wherever the no-chord state
// (the last) takes part.
std::vector<std::int32_t> viterbi(std::span<const float> scores, std::size_t states,
                                  std::span<const float> similarity);

// Runs of 14 slots or fewer taken over by the neighbour that scores better over them,
// the shortest first, until none is left.
std::vector<std::int32_t> absorbShortRuns(std::vector<std::int32_t> path,
                                          const std::vector<std::string>& stateNames,
                                          std::span<const float> scores);

// The strongest onset frame within 0.15 s of the time, if one exceeds 0.3.
Seconds snapToOnset(Seconds time, std::span<const float> onsetStrengths);

// The pitch classes a template marks, normalised.
std::array<float, 12> pitchClassVector(const std::array<float, ChordCandidate::keyCount>& keys);

}  // namespace cadrillo::ChordFollower
