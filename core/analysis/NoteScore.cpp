/*
 * Measures found notes against true ones by pitch and onset. matches makes the one-to-one pairs,
 * and both score and onsetAccuracy count from those pairs.
 */
#include "core/analysis/NoteScore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace cadrillo {

namespace NoteScore {

std::vector<std::pair<std::size_t, std::size_t>> matches(std::span<const TimedPitch> found,
                                                         std::span<const TimedPitch> truth,
                                                         Seconds tolerance) {
    std::map<std::int64_t, std::vector<std::size_t>> byPitch;
    for (std::size_t j = 0; j < truth.size(); ++j)
        byPitch[truth[j].pitch].push_back(j);
    // Every pair of equal pitch within the tolerance; the tiny slack keeps rounding from rejecting
    // an onset exactly at the limit.
    std::vector<std::tuple<double, std::size_t, std::size_t>> candidates;
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto group = byPitch.find(found[i].pitch);
        if (group == byPitch.end()) continue;
        for (std::size_t j : group->second) {
            double d = std::fabs((truth[j].start - found[i].start).value());
            if (d <= tolerance.value() + 1e-9) candidates.emplace_back(d, i, j);
        }
    }
    // Pairs at equal distance stay in the order of their found index, then their true index, so
    // the result is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<bool> foundUsed(found.size()), trueUsed(truth.size());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // Nearest pairs choose first. With a true onset at 1.03 s and found ones at 1.00 and 1.04 s,
    // the second takes it and the first stays unmatched.
    for (const auto& [d, i, j] : candidates) {
        if (foundUsed[i] || trueUsed[j]) continue;
        foundUsed[i] = trueUsed[j] = true;
        out.emplace_back(i, j);
    }
    return out;
}

// With 3 matches among 4 found and 5 true notes, precision is 0.75, recall 0.6 and the F-measure
// 0.667. An empty side scores 0 instead of dividing by zero.
Score score(std::span<const TimedPitch> found, std::span<const TimedPitch> truth,
            Seconds tolerance) {
    const auto m = static_cast<double>(matches(found, truth, tolerance).size());
    Score s;
    s.precision = found.empty() ? 0 : m / static_cast<double>(found.size());
    s.recall = truth.empty() ? 0 : m / static_cast<double>(truth.size());
    const double sum = s.precision + s.recall;
    s.fMeasure = sum == 0 ? 0 : 2 * s.precision * s.recall / sum;
    return s;
}

double onsetAccuracy(std::span<const TimedPitch> found, std::span<const TimedPitch> truth,
                     Seconds tolerance) {
    // Pairing is fixed at 50 ms whatever the tolerance, so a tolerance of 50 ms or more gives 1 as
    // soon as there is a pair.
    auto pairs = matches(found, truth, Seconds(0.05));
    if (pairs.empty()) return 0;
    std::size_t close = 0;
    for (auto [i, j] : pairs)
        if (std::fabs((found[i].start - truth[j].start).value()) <= tolerance.value() + 1e-9)
            ++close;
    return static_cast<double>(close) / static_cast<double>(pairs.size());
}

}  // namespace NoteScore

}  // namespace cadrillo
