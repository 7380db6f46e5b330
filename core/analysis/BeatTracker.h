#pragma once

// Tracking a take's beats from its onset envelope, with the corrections for off-beats,
// tempo levels and the music's start. Times are seconds in the analysed file.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/TempoLevel.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo::BeatTracker {

struct Result {
    std::vector<Seconds> times;  // strictly increasing
    double bpm = 0;              // the mean tempo of those beats
    Seconds musicStart{0};       // the start the beats were trimmed to

    friend bool operator==(const Result&, const Result&) = default;
};

// The beats of an onset envelope by dynamic programming over a local tempo curve: a
// chain of onsets about one period apart, cut to the music's span, accepted only when
// its beats sit on clearly stronger onsets than average. `hintBPM` is the tempo the song
// is known to have, or one a tempo that moves passes through; `tightness` weighs the period
// penalty. With `findBounds` the music
// span is found on this envelope, otherwise musicStart...musicEnd are used. The take's
// chroma, when given, tells the level by how its harmony moves, and its bands by how its kick,
// snare and bass accent the beats.
std::optional<Result> track(std::span<const float> envelope, std::optional<MeterBPM> hintBPM,
                            std::int64_t beatsPerBar, std::int64_t beatUnit, Seconds musicStart,
                            Seconds musicEnd, bool findBounds, double fps, double tightness,
                            std::span<const ChromaFrame> chroma = {}, double chromaFPS = 0,
                            const TempoLevel::Bands& bands = {});

// The first and the last frame reaching 0.3 of the envelope's peak level.
Seconds musicStart(std::span<const float> envelope, double fps);
Seconds musicEnd(std::span<const float> envelope, double fps);
// The 99th percentile of the envelope; 0 when empty.
float peakLevel(std::span<const float> envelope);

// The tempo multiple (1/3, 1/2, 1, 2, 3) that brings bpm within 8 % of the hint, or 1.
double hintFactor(std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar, std::int64_t beatUnit,
                  double bpm);

// The level of bpm the meter counts (TempoLevel::choose over the measure of the envelope,
// the chroma and the bands).
double meterLevel(std::span<const float> envelope, double fps, double bpm, std::int64_t beatsPerBar,
                  std::int64_t beatUnit, std::optional<double> expected,
                  std::span<const ChromaFrame> chroma = {}, double chromaFPS = 0,
                  const TempoLevel::Bands& bands = {});

// The mean of the envelope's local maxima (±20 ms) at the times.
float peakMean(std::span<const Seconds> times, std::span<const float> envelope, double fps);

// The midpoints between the beats when the beats sit on off-beats.
std::vector<Seconds> correctOffbeat(std::span<const Seconds> times, std::span<const float> envelope,
                                    double fps);
// Re-phases the beats by half a beat when the music starts half-way between two beats.
std::vector<Seconds> correctStartPhase(std::span<const Seconds> times, Seconds musicStart);
// Adds beats at the first interval back to the music start (or time 0).
std::vector<Seconds> extendToStart(std::span<const Seconds> times, Seconds musicStart);

// A second audio file of a take (its drums or click) is worth tracking when it is at
// least a fifth as loud as the take itself (4 % of its energy): the Drums stem split from
// a song without drums holds less.
bool secondSourceUsable(double level, double takeLevel);

}  // namespace cadrillo::BeatTracker
