/*
 * Decodes activations in two passes that share one working copy: frames claimed by an onset note
 * are zeroed before the second pass looks for strong energy. Amplitudes are averaged from a
 * separate copy that keeps its values. Notes come out unsorted, onset notes latest first and then
 * the others in the order their seeds were taken. pitchBends is a separate step on finished notes
 * and needs only their pitch and frames.
 */
#include "core/analysis/NoteFinderDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace cadrillo::NoteFinderDecoder {

namespace {

// The key of a frequency, rounded half to even.
double keyOf(double hz) {
    // Key 0 is MIDI pitch 21, so 440 Hz gives 48 and 27.5 Hz gives 0.
    return std::nearbyint(12 * std::log2(hz / 440) + 69 - 21);
}

// Half-open: a maxHz of 440 keeps the keys up to 47, while a minHz of 440 keeps 48 and up. Limits
// that cross give an empty range.
struct KeyRange {
    std::int64_t lo = 0, hi = keys;
};

KeyRange keyRange(const NoteFinderSettings& s) {
    KeyRange r;
    if (s.maxHz) r.hi = static_cast<std::int64_t>(std::clamp(keyOf(*s.maxHz), 0.0, double(keys)));
    if (s.minHz) {
        const double lo = keyOf(*s.minHz);
        r.lo = lo < 1 ? 0 : std::min(static_cast<std::int64_t>(std::min(lo, double(keys))), r.hi);
    }
    return r;
}

// The span must not be empty, since its length divides the sum; both passes test the length first.
float meanOver(const std::vector<float>& f, std::int64_t key, std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (auto t = from; t < to; ++t)
        sum += f[static_cast<std::size_t>(t * keys + key)];
    return static_cast<float>(sum / static_cast<double>(to - from));
}

}  // namespace

std::vector<double> inferredOnsets(std::span<const float> onsets, std::span<const float> frames,
                                   std::int64_t frameCount) {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0) * keys);
    std::vector<double> out(n, 0.0);
    if (onsets.size() < n || frames.size() < n) return out;
    std::vector<float> rises(n, 0.0f);
    float maxRise = 0, maxOnset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto t = i / keys;
        const float f = frames[i];
        const float d1 = f - (t >= 1 ? frames[i - keys] : 0.0f);
        const float d2 = f - (t >= 2 ? frames[i - 2 * keys] : 0.0f);
        // Taking the smaller rise keeps a brief dip from looking like an attack: activations 0.6,
        // 0.1, 0.7 give 0.1 for the last frame, not 0.6.
        const float d = std::min(d1, d2);
        rises[i] = t >= 2 && d > 0 ? d : 0.0f;
        maxRise = std::max(maxRise, rises[i]);
        maxOnset = i == 0 ? onsets[i] : std::max(maxOnset, onsets[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // With a greatest rise of 0.5 and a strongest onset of 0.8, a rise of 0.25 becomes 0.4.
        double s = maxRise > 0 ? double(maxOnset) * double(rises[i]) / double(maxRise) : 0.0;
        // std::max returns its first argument when that is NaN, so without this the predicted
        // onset would be lost.
        if (std::isnan(s)) s = 0;
        out[i] = std::max(s, double(onsets[i]));
    }
    return out;
}

std::vector<FoundNote> decode(std::span<const float> frameValues,
                              std::span<const float> onsetValues, std::int64_t frameCount,
                              const NoteFinderSettings& s) {
    const auto n = frameCount;
    if (n <= 0) return {};
    const auto values = static_cast<std::size_t>(n * keys);
    if (frameValues.size() < values || onsetValues.size() < values) return {};
    std::vector<float> f(frameValues.begin(),
                         frameValues.begin() + static_cast<std::ptrdiff_t>(values));
    std::vector<float> o(onsetValues.begin(),
                         onsetValues.begin() + static_cast<std::ptrdiff_t>(values));
    const auto range = keyRange(s);
    // Silencing comes before the inference, so that keys out of range cannot set the maxima that
    // scale the inferred onsets.
    for (std::int64_t t = 0; t < n; ++t)
        for (std::int64_t k = 0; k < keys; ++k)
            if (k < range.lo || k >= range.hi) {
                f[static_cast<std::size_t>(t * keys + k)] = 0;
                o[static_cast<std::size_t>(t * keys + k)] = 0;
            }
    std::vector<double> p;
    if (s.inferOnsets)
        p = inferredOnsets(o, f, n);
    else
        p.assign(o.begin(), o.end());
    auto at = [](std::int64_t t, std::int64_t k) { return static_cast<std::size_t>(t * keys + k); };

    std::vector<std::pair<std::int64_t, std::int64_t>> peaks;
    if (n >= 3) {
        // Latest first matters: a later note on the same key has already zeroed its frames when an
        // earlier one is followed, so the earlier note runs into silence there instead of
        // swallowing it.
        for (auto t = n - 2; t >= 1; --t)
            for (auto k = keys - 1; k >= 0; --k) {
                const double v = p[at(t, k)];
                if (v > p[at(t - 1, k)] && v > p[at(t + 1, k)] && v >= double(s.onsetThreshold))
                    peaks.emplace_back(t, k);
            }
    }

    std::vector<float> r = f;
    // Neighbouring keys are cleared too, so a note's spill into them does not become a note of its
    // own. The edge tests keep key 87 from reaching key 0 of the next frame.
    auto clearAround = [&](std::int64_t t, std::int64_t k) {
        r[at(t, k)] = 0;
        if (k < keys - 1) r[at(t, k + 1)] = 0;
        if (k > 0) r[at(t, k - 1)] = 0;
    };
    std::vector<FoundNote> notes;
    for (const auto& [start, k] : peaks) {
        if (start >= n - 1) continue;
        auto i = start + 1;
        std::int64_t c = 0;
        while (i < n - 1 && c < s.energyTolerance) {
            c = r[at(i, k)] < s.frameThreshold ? c + 1 : 0;
            ++i;
        }
        // Takes off the quiet frames that ended the search. With a start of 10, energy up to frame
        // 20 and a tolerance of 11, i stops at 32 with c at 11, so the exclusive end is 21.
        const auto end = i - c;
        // A rejected peak clears nothing, which leaves its energy to the second pass.
        if (end - start <= s.minNoteFrames) continue;
        for (auto t = start; t < end; ++t)
            clearAround(t, k);
        notes.push_back(
            {start, end, k + lowestPitch, meanOver(f, k, start, end), std::nullopt, Seconds(0)});
    }

    if (s.melodia) {
        // The strongest remaining energy, earliest frame then lowest key on ties. Energy
        // only ever falls to 0, so an entry whose value changed is simply skipped.
        using Entry = std::pair<float, std::size_t>;
        auto later = [](const Entry& a, const Entry& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        };
        std::priority_queue<Entry, std::vector<Entry>, decltype(later)> strongest(later);
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] > s.frameThreshold) strongest.emplace(r[i], i);
        while (!strongest.empty()) {
            const auto [value, index] = strongest.top();
            strongest.pop();
            if (r[index] != value) continue;
            const auto m = static_cast<std::int64_t>(index) / keys;
            const auto k = static_cast<std::int64_t>(index) % keys;
            r[index] = 0;
            auto follow = [&](std::int64_t i, std::int64_t step) {
                std::int64_t c = 0;
                while ((step > 0 ? i < n - 1 : i > 0) && c < s.energyTolerance) {
                    // Read before clearing, which zeroes this very value. Unlike the onset pass,
                    // frames are cleared while being followed, so a note then found too short
                    // still uses up its energy.
                    const float v = r[at(i, k)];
                    clearAround(i, k);
                    c = v < s.frameThreshold ? c + 1 : 0;
                    i += step;
                }
                return std::pair(i, c);
            };
            const auto [forward, cf] = follow(m + 1, 1);
            const auto end = forward - 1 - cf;
            const auto [backward, cb] = follow(m - 1, -1);
            // With energy down to frame 5 and silence before it, the walk may stop at frame 0 with
            // cb at 4, which gives a start of 5.
            const auto start = backward + 1 + cb;
            if (end - start <= s.minNoteFrames) continue;
            notes.push_back({start, end, k + lowestPitch, meanOver(f, k, start, end), std::nullopt,
                             Seconds(0)});
        }
    }
    return notes;
}

std::vector<FoundNote> pitchBends(std::span<const float> contour, std::int64_t frameCount,
                                  std::vector<FoundNote> notes, int tolerance) {
    const auto t0 = static_cast<std::int64_t>(tolerance);
    std::vector<double> g(static_cast<std::size_t>(2 * t0 + 1));
    for (std::int64_t i = 0; i <= 2 * t0; ++i) {
        const double z = static_cast<double>(i - t0) / 5.0;
        g[static_cast<std::size_t>(i)] = std::exp(-0.5 * z * z);
    }
    const auto frames =
        std::min<std::int64_t>(frameCount, static_cast<std::int64_t>(contour.size()) / contourBins);
    for (auto& note : notes) {
        const auto b = binsPerSemitone * (note.pitch - lowestPitch);
        const auto lo = std::max<std::int64_t>(b - t0, 0);
        const auto hi = std::min<std::int64_t>(b + t0 + 1, contourBins);
        // Near the lowest bins the window is cut off on the left, so the weights start at g0.
        // Pitch 22 with a tolerance of 25 has b = 3, lo = 0, g0 = 22 and shift = 3; a strongest
        // bin of 5 then gives a bend of 2, or two thirds of a semitone.
        const auto g0 = std::max<std::int64_t>(t0 - b, 0);
        const auto shift = t0 - g0;
        std::vector<int> bends;
        for (auto t = std::max<std::int64_t>(note.startFrame, 0);
             t < std::min(frames, note.endFrame); ++t) {
            std::int64_t best = lo;
            double bestValue = -std::numeric_limits<double>::infinity();
            for (auto j = lo; j < hi; ++j) {
                const auto gi = g0 + j - lo;
                if (gi < 0 || gi >= static_cast<std::int64_t>(g.size())) continue;
                const double v = double(contour[static_cast<std::size_t>(t * contourBins + j)]) *
                                 g[static_cast<std::size_t>(gi)];
                if (v > bestValue) {
                    bestValue = v;
                    best = j;
                }
            }
            bends.push_back(static_cast<int>(best - lo - shift));
        }
        note.bends = std::move(bends);
    }
    return notes;
}

}  // namespace cadrillo::NoteFinderDecoder
