/*
 * Sums note lengths into twelve pitch classes and correlates that histogram with a major and a
 * minor profile turned to each tonic, keeping the best of the 24 scores.
 */
#include "core/score/NoteKeyFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace cadrillo {

namespace {

using Profile = std::array<double, 12>;

// Indexed by semitones above the tonic: 5.19 at index 7 weighs the fifth.
constexpr Profile majorProfile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                               2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr Profile minorProfile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                               2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Pearson correlation: subtracting means and dividing by the spread makes the total length of the
// notes irrelevant.
double correlation(const Profile& h, const Profile& r) {
    const double mh = std::accumulate(h.begin(), h.end(), 0.0) / 12;
    const double mr = std::accumulate(r.begin(), r.end(), 0.0) / 12;
    double cross = 0, hh = 0, rr = 0;
    for (std::size_t j = 0; j < 12; ++j) {
        cross += (h[j] - mh) * (r[j] - mr);
        hh += (h[j] - mh) * (h[j] - mh);
        rr += (r[j] - mr) * (r[j] - mr);
    }
    // A flat histogram, such as twelve equal sums, has no spread and would divide by zero.
    if (!(hh > 0) || !(rr > 0)) return 0;
    return cross / std::sqrt(hh * rr);
}

}  // namespace

std::optional<MusicalKey> NoteKeyFinder::key(const std::vector<PartNote>& notes) {
    Profile histogram{};
    for (const PartNote& note : notes)
        if (!note.muted) histogram[note.pitch % 12] += std::max(note.length.value(), 0.01);
    if (std::none_of(histogram.begin(), histogram.end(), [](double v) { return v > 0; }))
        return std::nullopt;

    std::optional<MusicalKey> best;
    double bestScore = 0;
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (auto mode : {MusicalKey::Mode::major, MusicalKey::Mode::minor}) {
            const Profile& profile = mode == MusicalKey::Mode::major ? majorProfile : minorProfile;
            Profile rotated;
            // Adding 12 keeps the index non-negative: for tonic 2 and j 0, -2 becomes 10.
            for (int j = 0; j < 12; ++j)
                rotated[static_cast<std::size_t>(j)] =
                    profile[static_cast<std::size_t>(((j - tonic) % 12 + 12) % 12)];
            const double score = correlation(histogram, rotated);
            // The first key is taken even with a negative score; the strict comparison keeps the
            // earlier key on ties.
            if (!best || score > bestScore) {
                best = MusicalKey{PitchClass(tonic), mode};
                bestScore = score;
            }
        }
    }
    return best;
}

}  // namespace cadrillo
