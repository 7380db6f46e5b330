#pragma once

// The tuner's pitch detection: the fundamental of a block of samples by YIN, after
// bringing high sample rates down.

#include <optional>
#include <span>
#include <vector>

namespace cadrillo::PitchDetector {

inline constexpr double lowestFrequency = 40;
inline constexpr double highestFrequency = 1500;

struct Decimated {
    std::vector<float> samples;
    double sampleRate = 0;
};

// Block averages of k = trunc(rate / 24000) samples when k >= 2; the input otherwise.
Decimated decimate(std::span<const float> samples, double sampleRate);

struct Detection {
    double frequency = 0;
    double confidence = 0;
};

// The fundamental by YIN between 40 and 1500 Hz; none for a block too short, too quiet
// or without a clear period.
std::optional<Detection> detect(std::span<const float> samples, double sampleRate);

}  // namespace cadrillo::PitchDetector
