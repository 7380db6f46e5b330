#pragma once

// Onset envelopes of a band made up for the take alignment's tests and benchmark: strokes
// on a jittered quarter-second pulse with their own strengths, over a floor of noise.

#include <cstddef>
#include <random>
#include <vector>

namespace cadrillo::testsupport {

inline std::vector<float> bandEnvelope(std::size_t frames, double framesPerSecond, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(0.0f, 0.05f);
    std::uniform_real_distribution<float> strength(0.3f, 1.0f);
    std::normal_distribution<double> jitter(0.0, 0.01);
    std::vector<float> out(frames);
    for (auto& v : out)
        v = noise(random);
    for (double t = 0.3; t * framesPerSecond < static_cast<double>(frames); t += 0.25) {
        const auto at = static_cast<std::size_t>((t + jitter(random)) * framesPerSecond);
        if (at < frames) out[at] += strength(random);
    }
    return out;
}

// The same envelope starting `frames` later, silent before.
inline std::vector<float> delayedEnvelope(const std::vector<float>& envelope, std::size_t frames) {
    std::vector<float> out(frames, 0.0f);
    out.insert(out.end(), envelope.begin(), envelope.end());
    return out;
}

// Another recording of it: later by `frames`, with noise of its own, cut to a length.
inline std::vector<float> otherTakeEnvelope(const std::vector<float>& envelope, std::size_t frames,
                                            std::size_t length, unsigned seed) {
    auto out = delayedEnvelope(envelope, frames);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(0.0f, 0.1f);
    for (auto& v : out)
        v += noise(random);
    out.resize(length, 0.0f);
    return out;
}

}  // namespace cadrillo::testsupport
