/*
 * Turns detected onsets into a repeating kick and snare pattern for the drummer to follow.
 * fromPeaks converts each time to a bar and step through the beat map, folds the bars into cycles
 * of patternBars and keeps the steps that recur often enough. On request it moves the strongest
 * off-beat steps from kick to snare. It returns nothing when the meter, the map or the number of
 * usable peaks cannot support a pattern.
 */
#include "core/drums/DrummerFollow.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/model/TimeSignature.h"

namespace cadrillo {

namespace {

struct Placed {
    std::int64_t bar;  // from 1
    std::int64_t step;
    float strength;
};

}  // namespace

std::optional<DrummerFollow> DrummerFollow::fromPeaks(
    std::span<const OnsetPeak> peaks, const BeatMap& beatMap, std::int64_t beats, std::int64_t unit,
    UUID take, std::optional<Bars> bars, std::int64_t patternBars, std::int64_t stepsPerBeat,
    bool snareAccents) {
    if (!TimeSignature{beats, unit}.isValid()) return std::nullopt;
    const auto B = std::max<std::int64_t>(beats, 1);
    const auto U = static_cast<double>(unit);
    // Three steps a beat are kept; any other value is treated as four.
    const std::int64_t S = stepsPerBeat == 3 ? 3 : 4;
    const auto P = std::max<std::int64_t>(patternBars, 1);
    const auto& T = beatMap.times;
    const auto c = static_cast<std::int64_t>(T.size());
    if (!peaks.empty()) {
        // Beat intervals are divided by below: they must exist and be positive.
        if (c < 2) return std::nullopt;
        // Rising order is also what the binary search below depends on.
        for (std::int64_t k = 0; k < c; ++k)
            if (!std::isfinite(T[static_cast<std::size_t>(k)].value()) ||
                (k > 0 && !(T[static_cast<std::size_t>(k)] > T[static_cast<std::size_t>(k - 1)])))
                return std::nullopt;
    }

    // Steps in a bar, counted through quarter notes: 4/4 at four steps gives 16, and 6/8 gives 12.
    const auto N = std::max<std::int64_t>(
        1, std::llround(4 / U * static_cast<double>(B) * static_cast<double>(S)));
    const auto W = (c - beatMap.barOne) / B;

    std::vector<Placed> placed;
    for (const auto& peak : peaks) {
        const double t = peak.seconds.value();
        if (!std::isfinite(t)) continue;
        // The interval the time lies in; the first and last ones extend beyond the map.
        std::int64_t k = 0;
        // Searching only the inner beats keeps k at most c - 2, so k + 1 is a valid index. With
        // beats at 0, 0.5, 1 and 1.5, a time of 1.2 gives k = 2 and p = 2.4, which in 4/4 at four
        // steps a beat rounds to step 10.
        if (c > 2) {
            const auto first = T.begin() + 1, last = T.begin() + (c - 1);
            const auto it = std::upper_bound(first, last, Seconds(t));
            if (it != first) k = (it - T.begin()) - 1;
        }
        const auto Tk = T[static_cast<std::size_t>(k)].value();
        const auto Tnext = T[static_cast<std::size_t>(k + 1)].value();
        const double p =
            (t - Tk) / (Tnext - Tk) + static_cast<double>(k) - static_cast<double>(beatMap.barOne);
        const double j = std::floor(p / static_cast<double>(B));
        // Only bars of the map count; testing first keeps far-off times from overflowing.
        if (!(j >= -1 && j <= static_cast<double>(W))) continue;
        auto bar = static_cast<std::int64_t>(j);
        auto step = std::llround((p - j * static_cast<double>(B)) * 4 / U * static_cast<double>(S));
        // Rounding can reach the next bar: p = 3.95 in 4/4 gives step 16, which becomes step 0 one
        // bar later.
        if (step >= N) {
            step -= N;
            ++bar;
        }
        if (bar + 1 >= 1 && bar + 1 <= W) placed.push_back({bar + 1, step, peak.strength});
    }

    // Bars asked for are limited to the map, with last never below first. Without them the range
    // runs from bar 1 to the last bar that has an onset.
    std::int64_t first = 1, last = 1;
    if (bars) {
        first = std::max<std::int64_t>(bars->first, 1);
        last = std::max(first, std::min(W, bars->last));
    } else {
        if (placed.empty()) return std::nullopt;
        for (const auto& p : placed)
            last = std::max(last, p.bar);
    }
    // Complete cycles only: ten bars with a four-bar pattern give 2, and the last two bars are
    // ignored.
    const auto C = (last - first + 1) / P;

    std::vector<const Placed*> kept;
    for (const auto& p : placed)
        if (p.bar >= first && p.bar <= last && (p.bar - first) / P < C) kept.push_back(&p);
    // At least one full cycle and four onsets are required.
    if (C < 1 || kept.size() < 4) return std::nullopt;

    struct Position {
        std::set<std::int64_t> cycles;
        std::vector<float> strengths;
    };
    std::map<std::int64_t, Position> positions;
    for (const auto* p : kept) {
        const auto d = p->bar - first;
        // Places the onset within the pattern. With two-bar cycles of 16 steps starting at bar 1,
        // step 6 of bar 4 becomes 22 in cycle 1. The set counts a cycle once even if several
        // onsets land there.
        auto& position = positions[(d % P) * N + p->step];
        position.cycles.insert(d / P);
        position.strengths.push_back(p->strength);
    }
    // The first step is a kick whether or not an onset fell on it. Other steps must occur in at
    // least half the cycles, so in 3 of 5.
    std::set<std::int64_t> kick{0};
    for (const auto& [x, position] : positions)
        if (2 * static_cast<std::int64_t>(position.cycles.size()) >= C) kick.insert(x);

    std::vector<std::int64_t> snare;
    if (snareAccents) {
        auto mean = [&](std::int64_t x) {
            auto it = positions.find(x);
            // The first step may have no onsets; it then counts as 0 and lowers the average.
            if (it == positions.end() || it->second.strengths.empty()) return 0.0f;
            float sum = 0;
            for (float v : it->second.strengths)
                sum += v;
            return sum / static_cast<float>(it->second.strengths.size());
        };
        float sum = 0;
        for (auto x : kick)
            sum += mean(x);
        const float average = sum / static_cast<float>(std::max<std::size_t>(kick.size(), 1));
        for (std::int64_t b = 0; b < P; ++b) {
            std::vector<std::int64_t> candidates;
            // Accents must be off the beat and louder on average than the mean kick step. Step 0
            // is on the beat, so it stays a kick.
            for (auto x : kick)
                if (x / N == b && (x % N) % S != 0 && mean(x) > average) candidates.push_back(x);
            // The stable sort lets the earlier step win a tie when just two per bar are kept.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [&](std::int64_t a, std::int64_t z) { return mean(a) > mean(z); });
            if (candidates.size() > 2) candidates.resize(2);
            snare.insert(snare.end(), candidates.begin(), candidates.end());
        }
        // Accents are moved, not doubled, so no step is both kick and snare.
        for (auto x : snare)
            kick.erase(x);
        // The steps were collected by loudness within each bar, so position order has to be
        // restored.
        std::sort(snare.begin(), snare.end());
    }
    const std::optional<Bars> followed =
        bars ? std::optional<Bars>(Bars{first, last}) : std::nullopt;
    return DrummerFollow(take, followed, {kick.begin(), kick.end()}, std::move(snare), S);
}

bool DrummerFollow::accentsOnSnare(DrummerStyle style) {
    using St = DrummerStyle;
    return style == St::funk || style == St::rnb || style == St::hipHop || style == St::mathRock;
}

// Compares bar length, not notation: 3/4 and 6/8 both give 0.75 and count as the same. An invalid
// signature matches nothing.
bool DrummerFollow::sameMeter(std::int64_t beats, std::int64_t unit, std::int64_t otherBeats,
                              std::int64_t otherUnit) {
    if (!TimeSignature{beats, unit}.isValid() || !TimeSignature{otherBeats, otherUnit}.isValid())
        return false;
    const double a = static_cast<double>(beats) / static_cast<double>(unit);
    const double b = static_cast<double>(otherBeats) / static_cast<double>(otherUnit);
    return std::abs(a - b) < 1e-9;
}

}  // namespace cadrillo
