#pragma once

// The formulas and limits of starting a sampler voice.

#include <cstdint>

namespace cadrillo {

namespace SamplerMath {

inline constexpr int maxUnfadedVoices = 48;
inline constexpr int maxVoices = 96;
inline constexpr int reservedVoices = 104;
inline constexpr double maxReleaseSeconds = 8;
inline constexpr double dampHoldSeconds = 0.015;
inline constexpr double fadeSeconds = 0.04;
inline constexpr double fadeRate = 150;              // the fade's per-second exponent
inline constexpr double ln1000 = 6.907755278982137;  // decay and release times are 60 dB falls

// Linear against velHi for a layered zone, else (velocity / 127)^2.
double velocityCurve(std::uint8_t velocity, std::uint8_t velHi, bool layered);

struct Damping {
    double seconds;   // time constant of the decay
    double cutoffHz;  // of the low-pass
};
// For a dampen amount above 0 (limited to 1).
Damping damping(double dampen);

// The playback rate factor of a key against a root key, with fine tuning in cents.
double pitchRatio(double key, double root, double tuneCents);

// The peak level of a voice.
double gain(double bankGain, double noteGain, double curve, double attenuationDB);

}  // namespace SamplerMath

}  // namespace cadrillo
