#pragma once

// Finding a take's tempo from its onset envelope: the estimate with its confidence and
// drift, and the steps it is built from, exposed for tests.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/TempoEstimate.h"

namespace cadrillo::TempoDetector {

inline constexpr double lowestBPM = 40;
inline constexpr double highestBPM = 240;
inline constexpr double minimumConfidence = 0.05;

// The tempo of an onset envelope at `fps` frames a second, its confidence, alternatives,
// drift and whether it wanders. A take whose tempo runs on too far for one period to fit it
// whole has the middle of its windows' tempos, drifting from the first to the last.
TempoEstimate estimate(std::span<const float> envelope, double fps);

struct Periodicity {
    double bpm = 0;
    double strength = 0;  // 0...1

    friend bool operator==(const Periodicity&, const Periodicity&) = default;
};

// The strongest periodicity between two tempos by autocorrelation, optionally weighted
// towards 120 BPM. lowBPM must not exceed highBPM.
std::optional<Periodicity> autocorrelate(std::span<const float> envelope, bool prior, double fps,
                                         double lowBPM, double highBPM);

// The envelope spread by an unnormalised Gaussian of 25 ms.
std::vector<float> smooth(std::span<const float> envelope, double fps);

// The best tempo within ±4 % of bpm by comb matching on the smoothed envelope.
double refine(std::span<const float> envelope, double fps, double bpm);

// A steady change of tempo over four quarters of a take of a minute or more.
std::optional<TempoEstimate::Drift> drift(std::span<const float> envelope, double fps, double bpm);

struct LocalTempos {
    double mean = 0;
    double spread = 0;  // (largest - smallest) / mean, extremes dropped
};

// A tempo that runs on: the tempos of windows of 10 s every 5 s in their order, each folded
// by halves and doubles onto the one before, the run onto the level most were heard at.
struct MovingTempo {
    std::vector<double> tempos;
    std::vector<double> strengths;
    double middle = 0, lowest = 0, highest = 0;

    bool moves() const { return highest >= 1.05 * lowest; }
    // Rising, or falling, at three steps from one window to the next of every four.
    bool steadily() const;
};

// None when fewer than three windows pulse.
std::optional<MovingTempo> windowTempos(std::span<const float> envelope, double fps);

// The tempos of 20 s windows every 10 s, for takes of a minute or more.
std::optional<LocalTempos> localTempos(std::span<const float> envelope, double fps, double bpm);

// Comb matching over the smoothed envelope's frames [from, limit): for each candidate
// tempo and each phase (0, phaseStep, 2 phaseStep … below the period), the mean of the
// envelope read at the phase plus whole periods. The candidate of the first strictly
// highest score; none when any candidate fits fewer than 8 beats or nothing was scored.
std::optional<double> combTempo(std::span<const float> smoothed, std::int64_t from,
                                std::int64_t limit, std::span<const double> candidates, double fps,
                                double phaseStep);

// The best mean, over phases 0, phaseStep, … below the period, of the smoothed envelope's
// frames [from, limit) read at whole periods of bpm from the phase; 0 when fewer than 8
// periods fit.
double combScore(std::span<const float> smoothed, std::int64_t from, std::int64_t limit, double bpm,
                 double fps, double phaseStep);

// The best tempo within ±3 % of bpm and its phase (in frames, below its period) by comb
// matching on the smoothed envelope, with the mean of the envelope read at its beats (0 when
// fewer than 8 beats fit).
struct Pulse {
    double strength = 0;
    double bpm = 0;
    double phase = 0;
};
Pulse bestPulse(std::span<const float> smoothed, double fps, double bpm);

// How strongly the smoothed envelope pulses at a tempo within ±3 % of bpm: the mean of the
// envelope read at the beats of the best tempo and phase.
double pulseStrength(std::span<const float> smoothed, double fps, double bpm);

// How much sounds between the beats of a tempo, against the beats themselves: at the phase
// where the smoothed envelope is strongest, the mean of its peaks in the middle three fifths
// of every beat over its mean on the beats; 0 when fewer than 8 beats fit or nothing pulses.
double betweenBeats(std::span<const float> smoothed, double fps, double bpm);

// Tempos start, start + 0.25, … up to and including end, each one multiply-add from start.
std::vector<double> quarterBPMSteps(double start, double end);

// A list read at a fractional position x >= 0: (1 - f) a[i] + f a[i + 1], i = trunc(x).
template <class T>
double linearRead(std::span<const T> a, double x) {
    auto i = static_cast<std::size_t>(x);
    double f = x - static_cast<double>(i);
    return (1 - f) * static_cast<double>(a[i]) + f * static_cast<double>(a[i + 1]);
}

}  // namespace cadrillo::TempoDetector
