#pragma once

// The fixed geometry between a take's samples and the note-transcription model: windows
// of mono 22,050 Hz audio in, 172 frames of activations per window out, the windows'
// outputs joined into one frame sequence, and the clock of that sequence.

#include <cstdint>
#include <span>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

namespace NoteFinderWindows {

inline constexpr double sampleRate = 22050.0;
inline constexpr std::int64_t windowSamples = 43844;
inline constexpr std::int64_t framesPerWindow = 172;
inline constexpr std::int64_t samplesPerFrame = 256;
inline constexpr std::int64_t overlapFrames = 30;
inline constexpr std::int64_t hopSamples = windowSamples - overlapFrames * samplesPerFrame;
// Zeros put before the audio, so the first kept frame lies at its start.
inline constexpr std::int64_t leadingSamples = overlapFrames / 2 * samplesPerFrame;
// Frames cut at each side of a window's output; each window keeps the rest.
inline constexpr std::int64_t trimmedFrames = overlapFrames / 2;
inline constexpr std::int64_t keptFrames = framesPerWindow - overlapFrames;
// The clock falls back by this much after every 172 frames of the joined sequence.
inline constexpr double blockCorrection = 0.010326077097505668;

// Below this level (-60 dBFS) a window holds no music, only the noise of a silent stretch.
inline constexpr float silenceFloor = 0.001f;

// The model's input windows, each exactly windowSamples long; at least one. A window
// whose every sample lies below silenceFloor is given as digital silence: the model
// scales each window's spectrum to that window's own range, and would read the faint
// noise of a silent stretch (a take's tail, dither) as notes.
std::vector<std::vector<float>> windows(std::span<const float> samples);

// The outputs of one kind (each at least 157 x width values of a window's 172 x width)
// joined into frames covering sampleCount samples of the audio before padding. width > 0.
std::vector<float> stitch(std::span<const std::vector<float>> outputs, std::int64_t width,
                          std::int64_t sampleCount);

// floor(samples x 86 / 22,050): the whole frames a length of audio holds.
std::int64_t frameCount(std::int64_t samples);

// The time of a frame of a joined sequence.
Seconds time(std::int64_t frame);

// The last frame whose time is not after t; 0 when there is none (t before frame 1).
std::int64_t frame(Seconds t);

}  // namespace NoteFinderWindows

}  // namespace cadrillo
