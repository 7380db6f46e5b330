/*
 * Turns an intensity into a gain before and a gain after one shared tanh table, then runs both
 * channels through it sample by sample. Notes queue intensity changes at frame offsets, and
 * processing picks up each change at its frame, so the gains in force carry over from buffer to
 * buffer.
 */
#include "core/render/DrumPunch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo {

namespace DrumPunch {

namespace {

double limited(std::int64_t intensity) {
    return static_cast<double>(std::clamp<std::int64_t>(intensity, 0, 100));
}

std::array<float, tableSize> makeTable() {
    std::array<float, tableSize> t{};
    for (std::size_t j = 0; j < tableSize; ++j)
        t[j] = static_cast<float>(std::tanh(8.0 * (static_cast<double>(j) / 1024.0 - 1.0)));
    return t;
}

}  // namespace

// Grows exponentially from just above 0.25 past intensity 40 to 12 / 4 = 3 at 100.
std::optional<double> drive(std::int64_t intensity) {
    const double x = limited(intensity);
    if (x <= 40) return std::nullopt;
    return std::pow(12.0, (x - 40) / 60) / 4;
}

// At 0 this gives 10^(-0.6), about 0.25 or -12 dB; at 40 it is 1, and at 100 it reaches 1.6.
double level(std::int64_t intensity) {
    const double x = limited(intensity);
    if (x <= 40) return std::pow(10.0, (40 - x) * -12 / 40 / 20);
    return 1 + 0.6 * (x - 40) / 60;
}

// The table holds tanh(8u), so a pre gain of c / 32 yields tanh(x * drive). Dividing by
// tanh(drive) makes a full-scale input come out at exactly the level: at 100, pre is 0.375 and
// post about 1.608.
Gains gains(std::int64_t intensity) {
    const auto d = drive(intensity);
    if (!d) return {0.03125, 4 * level(intensity)};
    const double c = *d * 4;
    return {c / 32, level(intensity) / std::tanh(c / 4)};
}

const std::array<float, tableSize>& table() {
    static const std::array<float, tableSize> t = makeTable();
    return t;
}

float shape(float u) {
    if (std::isnan(u)) return 0;
    const auto& t = table();
    const double pos = (static_cast<double>(u) + 1) * 1024;
    if (pos <= 0) return t.front();
    // Returning here also keeps t[i + 1] inside the table.
    if (pos >= 2048) return t.back();
    const auto i = static_cast<std::size_t>(pos);
    const auto f = static_cast<float>(pos - static_cast<double>(i));
    return (1 - f) * t[i] + f * t[i + 1];
}

}  // namespace DrumPunch

DrumPunchState::DrumPunchState() {
    changes_.reserve(reservedChanges);
    (void)DrumPunch::table();
}

void DrumPunchState::noteIntensity(std::int64_t intensity, SampleFrames frame) {
    if (intensity_ == intensity) return;
    intensity_ = intensity;
    // Pushing only within the capacity keeps the vector from allocating on the render thread.
    if (changes_.size() < changes_.capacity())
        changes_.push_back({frame.value(), intensity, false});
}

void DrumPunchState::process(float* left, float* right, SampleFrames frames) {
    const std::int64_t n = std::max<std::int64_t>(frames.value(), 0);
    // Changes come in note order; each takes effect from its own frame on.
    auto earliest = [&] {
        std::int64_t frame = std::numeric_limits<std::int64_t>::max();
        for (const auto& change : changes_)
            if (!change.applied) frame = std::min(frame, change.frame);
        return frame;
    };
    std::int64_t due = earliest();
    for (std::int64_t i = 0; i < n; ++i) {
        if (due <= i) {
            for (auto& change : changes_) {
                if (change.applied || change.frame > i) continue;
                gains_ = DrumPunch::gains(change.intensity);
                change.applied = true;
            }
            due = earliest();
        }
        left[i] = DrumPunch::apply(left[i], gains_.pre, gains_.post);
        right[i] = DrumPunch::apply(right[i], gains_.pre, gains_.post);
    }
    // What remains lies at or after n, so rebasing leaves offsets of zero or more for the next
    // buffer.
    std::erase_if(changes_, [](const Change& change) { return change.applied; });
    for (auto& change : changes_)
        change.frame -= n;
}

}  // namespace cadrillo
