/*
 * Compares two sorted lists of beat times under a tolerance. The score pairs times off one to one
 * through NoteScore, while the other two checks look only for a near neighbour, so several times
 * may lean on the same reference time.
 */
#include "core/analysis/BeatScore.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/analysis/NoteScore.h"

namespace cadrillo {

namespace BeatScore {

namespace {

// Beats differ in their times alone, so no pair fails to match for any other reason.
std::vector<TimedPitch> asNotes(std::span<const Seconds> times) {
    std::vector<TimedPitch> out;
    out.reserve(times.size());
    for (Seconds t : times)
        out.push_back({t, t, 0});
    return out;
}

}  // namespace

double score(std::span<const Seconds> found, std::span<const Seconds> truth, Seconds tolerance) {
    return NoteScore::score(asNotes(found), asNotes(truth), tolerance).fMeasure;
}

bool agrees(std::span<const Seconds> reference, std::span<const Seconds> other, Seconds tolerance) {
    if (reference.empty()) return false;
    const Seconds low = reference.front() - tolerance;
    const Seconds high = reference.back() + tolerance;
    std::size_t kept = 0, close = 0;
    for (Seconds t : other) {
        if (t < low || t > high) continue;
        ++kept;
        bool near = std::any_of(reference.begin(), reference.end(), [&](Seconds r) {
            return std::fabs((r - t).value()) <= tolerance.value();
        });
        if (near) ++close;
    }
    // With nothing inside the span the test below would read 0 >= 0 and pass.
    if (kept == 0) return false;
    return static_cast<double>(close) >= 0.8 * static_cast<double>(kept);
}

std::size_t unmatched(std::span<const Seconds> reference, std::span<const Seconds> other,
                      Seconds tolerance) {
    // Both are sorted: the nearest reference time is at or just before the first one after.
    std::size_t count = 0;
    for (Seconds t : other) {
        // For references 1.0 and 2.0 and t = 1.95, this finds 2.0; for t = 2.05 it finds the end,
        // and only the one before can match.
        const auto after = std::lower_bound(reference.begin(), reference.end(), t);
        const bool near =
            (after != reference.end() && (*after - t).value() <= tolerance.value()) ||
            (after != reference.begin() && (t - *std::prev(after)).value() <= tolerance.value());
        if (!near) ++count;
    }
    return count;
}

}  // namespace BeatScore

}  // namespace cadrillo
