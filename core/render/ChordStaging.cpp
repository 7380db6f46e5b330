/*
 * Softens notes that start close together, according to the size of their group. stage() collects
 * the start times, window() turns a fixed time into quarter notes at the tempo, groupGains() finds
 * the groups, and apply() scales the velocities.
 */
#include "core/render/ChordStaging.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cadrillo::ChordStaging {

QuarterNotes window(QuarterTempo bpm) {
    return QuarterNotes(std::max(bpm.value(), 1.0) * windowSeconds / 60.0);
}

double gain(std::size_t notes) {
    return notes > 1 ? std::pow(static_cast<double>(notes), -exponent) : 1.0;
}

std::vector<double> groupGains(const std::vector<QuarterNotes>& starts, QuarterNotes window) {
    std::vector<double> gains(starts.size(), 1.0);
    std::vector<std::size_t> order(starts.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices instead of starts, so each gain can be written back at its note's own place.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
    std::size_t groupStart = 0;
    auto close = [&](std::size_t end) {
        const double g = gain(end - groupStart);
        for (std::size_t k = groupStart; k < end; ++k)
            gains[order[k]] = g;
    };
    for (std::size_t k = 1; k < order.size(); ++k) {
        // Measured from the group's first start: with a window of 0.06, starts 0, 0.05 and 0.1
        // give a pair and a single note. The 1e-9 keeps a start on the window's edge in the group
        // despite rounding.
        if ((starts[order[k]] - starts[order[groupStart]]).value() <= window.value() + 1e-9)
            continue;
        close(k);
        groupStart = k;
    }
    if (!order.empty()) close(order.size());
    return gains;
}

std::uint8_t stagedVelocity(std::uint8_t velocity, double gain) {
    // The negated test also lets a NaN gain through unchanged.
    if (!(gain < 1) || velocity == 0) return velocity;
    const double v = std::round(std::sqrt(gain) * velocity);
    return static_cast<std::uint8_t>(std::isnan(v) ? 1.0 : std::clamp(v, 1.0, 127.0));
}

std::vector<PartNote> apply(std::vector<PartNote> notes, const std::vector<double>& gains) {
    const std::size_t count = std::min(notes.size(), gains.size());
    for (std::size_t i = 0; i < count; ++i)
        notes[i].velocity = stagedVelocity(notes[i].velocity, gains[i]);
    return notes;
}

std::vector<PartNote> stage(std::vector<PartNote> notes, QuarterTempo bpm) {
    std::vector<QuarterNotes> starts;
    starts.reserve(notes.size());
    for (const auto& note : notes)
        starts.push_back(note.start);
    return ChordStaging::apply(std::move(notes), groupGains(starts, window(bpm)));
}

}  // namespace cadrillo::ChordStaging
