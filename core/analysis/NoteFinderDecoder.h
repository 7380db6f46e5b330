#pragma once

// Turns the joined model outputs into notes: onset peaks followed until the note's energy
// stays low, then notes built from the strongest energy left without onsets. Inputs are
// frame-major: frame t, key k at t x 88 + k; contour frame t, bin j at t x 264 + j.

#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/FoundNote.h"
#include "core/analysis/NoteFinderSettings.h"

namespace cadrillo {

namespace NoteFinderDecoder {

inline constexpr std::int64_t keys = 88;
inline constexpr std::int64_t lowestPitch = 21;
inline constexpr std::int64_t binsPerSemitone = 3;
inline constexpr std::int64_t contourBins = keys * binsPerSemitone;

// The notes of frameCount frames of note (frames) and onset activations; empty when
// either holds fewer than frameCount x 88 values.
std::vector<FoundNote> decode(std::span<const float> frames, std::span<const float> onsets,
                              std::int64_t frameCount, const NoteFinderSettings& settings);

// Onset strengths with onsets inferred from rises of the note activations, scaled to the
// strongest predicted onset; frameCount x 88 values.
std::vector<double> inferredOnsets(std::span<const float> onsets, std::span<const float> frames,
                                   std::int64_t frameCount);

// The notes with their bends: per frame, the contour bin within tolerance bins of the
// note's pitch that is strongest under a Gaussian weight (5 bins wide), relative to it.
std::vector<FoundNote> pitchBends(std::span<const float> contour, std::int64_t frameCount,
                                  std::vector<FoundNote> notes, int tolerance);

}  // namespace NoteFinderDecoder

}  // namespace cadrillo
