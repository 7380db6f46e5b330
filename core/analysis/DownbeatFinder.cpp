#include "core/analysis/DownbeatFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace cadrillo::DownbeatFinder {

namespace {

// round(x) as an index clamped to 0...limit.
std::size_t clampedIndex(double x, std::size_t limit) {
    const double r = std::round(x);
    if (!(r > 0)) return 0;
    return r >= static_cast<double>(limit) ? limit : static_cast<std::size_t>(r);
}

bool anyWithin(std::span<const Seconds> times, Seconds from, Seconds to) {
    return std::any_of(times.begin(), times.end(), [&](Seconds t) { return from <= t && t <= to; });
}

}  // namespace

ChromaFrame chromaSum(std::span<const ChromaFrame> chroma, Seconds from, Seconds to,
                      double chromaFPS) {
    ChromaFrame sum{};
    const std::size_t a = clampedIndex(from.value() * chromaFPS, chroma.size());
    const std::size_t b = clampedIndex(to.value() * chromaFPS, chroma.size());
    for (std::size_t i = a; i < b; ++i)
        for (std::size_t c = 0; c < 12; ++c)
            sum[c] += chroma[i][c];
    return sum;
}

namespace {

// None when either frame is silent.
std::optional<float> cosine(const ChromaFrame& a, const ChromaFrame& b) {
    float d = 0, x = 0, y = 0;
    for (std::size_t c = 0; c < 12; ++c) {
        d += a[c] * b[c];
        x += a[c] * a[c];
        y += b[c] * b[c];
    }
    if (!(x > 0 && y > 0)) return std::nullopt;
    return d / (std::sqrt(x) * std::sqrt(y));
}

}  // namespace

std::vector<double> rootOnBeats(std::span<const Seconds> beats, std::span<const ChromaFrame> bass,
                                std::span<const ChromaFrame> chords, double chromaFPS,
                                std::size_t beatsPerBar) {
    const std::size_t n = beats.size();
    std::vector<double> values(n, 0.0);
    if (bass.empty() || chords.empty() || beatsPerBar == 0) return values;
    for (std::size_t j = 0; j + beatsPerBar < n; ++j)
        values[j] = cosine(chromaSum(bass, beats[j], beats[j + 1], chromaFPS),
                           chromaSum(chords, beats[j], beats[j + beatsPerBar], chromaFPS))
                        .value_or(0);
    return values;
}

std::vector<double> harmonyChanges(std::span<const Seconds> beats,
                                   std::span<const ChromaFrame> chroma, double chromaFPS) {
    return harmonyChanges(beats, chroma, chromaFPS, 1);
}

std::vector<double> harmonyChanges(std::span<const Seconds> beats,
                                   std::span<const ChromaFrame> chroma, double chromaFPS,
                                   std::size_t span) {
    const std::size_t n = beats.size();
    std::vector<double> values(n, 0.0);
    if (chroma.empty() || span == 0 || n <= 2 * span) return values;
    for (std::size_t j = span; j + span < n; ++j) {
        const auto before = chromaSum(chroma, beats[j - span], beats[j], chromaFPS);
        const auto after = chromaSum(chroma, beats[j], beats[j + span], chromaFPS);
        if (const auto similar = cosine(before, after)) values[j] = 1 - *similar;
    }
    return values;
}

std::optional<std::size_t> loneSnare(std::span<const double> values, std::size_t start,
                                     std::size_t beatsPerBar) {
    if (beatsPerBar < 2) return std::nullopt;
    std::vector<double> sums(beatsPerBar, 0.0);
    std::vector<std::size_t> counts(beatsPerBar, 0);
    for (std::size_t i = start; i < values.size(); ++i) {
        sums[i % beatsPerBar] += values[i];
        ++counts[i % beatsPerBar];
    }
    double mean = 0;
    for (std::size_t k = 0; k < beatsPerBar; ++k) {
        if (counts[k] == 0) return std::nullopt;
        sums[k] /= static_cast<double>(counts[k]);
        mean += sums[k] / static_cast<double>(beatsPerBar);
    }
    const auto top =
        static_cast<std::size_t>(std::max_element(sums.begin(), sums.end()) - sums.begin());
    for (std::size_t k = 0; k < beatsPerBar; ++k)
        if (k != top && !(sums[top] >= 1.6 * sums[k])) return std::nullopt;
    return mean > 0 && sums[top] >= 1.45 * mean ? std::optional(top) : std::nullopt;
}

namespace {

// Per beat, the envelope's peak within 40 ms of it.
std::vector<double> onsetsOnBeats(std::span<const Seconds> beats, std::span<const float> envelope,
                                  double fps) {
    std::vector<double> out(beats.size(), 0.0);
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const double t = beats[i].value();
        const double from = std::max(0.0, std::round(fps * (t - 0.04)));
        const double to =
            std::min(static_cast<double>(envelope.size()) - 1, std::round(fps * (t + 0.04)));
        if (from <= to)
            out[i] = *std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(from),
                                       envelope.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    }
    return out;
}

// The mean of each phase of a bar of four, of the values from `start`.
std::array<double, 4> phaseMeans(std::span<const double> values, std::size_t start) {
    std::array<double, 4> sums{}, counts{};
    for (std::size_t i = start; i < values.size(); ++i) {
        sums[i % 4] += values[i];
        counts[i % 4] += 1;
    }
    for (std::size_t k = 0; k < 4; ++k)
        sums[k] = counts[k] > 0 ? sums[k] / counts[k] : 0;
    return sums;
}

// Whether the kick falls on the lone beat and on the one two from it alike, well above the
// beats between (a kick on one and three): it then tells those two beats apart no more than
// the accent does, and a lone accent there is rather one's (a crash or an accented hit with the
// kick) than a half-time snare, which falls where the kick leaves a beat to it.
bool kickOnBothHalves(const std::array<double, 4>& kick, std::size_t lone) {
    // A one-drop's kick and bass on three outweigh its bass alone on one by more.
    constexpr double alike = 0.9;
    const double on = kick[lone], across = kick[(lone + 2) % 4];
    const double between = std::max(kick[(lone + 1) % 4], kick[(lone + 3) % 4]);
    return across > 0 && on >= across && across >= alike * on && across >= 1.6 * between;
}

// Per beat of a bar of four whose beats above 2 kHz have one that stands alone (loneSnare: the
// drop of a one-drop or of steppers, a half-time snare, the bar's third beat), what the beat two
// after it carries there, over that band's mean on the beats from `start`; 0 for every beat
// otherwise. Under a kick on the lone beat and the one two from it alike, what the beat itself
// carries there: the accent of bar one.
std::vector<double> dropTwoBeatsOn(std::span<const Seconds> beats, const Evidence& evidence,
                                   std::span<const double> kick, std::size_t start) {
    const std::size_t n = beats.size();
    std::vector<double> out(n, 0.0);
    if (evidence.highOnsets.empty() || start >= n) return out;
    const auto snare = onsetsOnBeats(beats, evidence.highOnsets, evidence.lowFPS);
    const auto lone = loneSnare(snare, start, 4);
    if (!lone) return out;
    const double mean =
        std::accumulate(snare.begin() + static_cast<std::ptrdiff_t>(start), snare.end(), 0.0) /
        static_cast<double>(n - start);
    if (!(mean > 0)) return out;
    const std::size_t ahead = kickOnBothHalves(phaseMeans(kick, start), *lone) ? 0 : 2;
    for (std::size_t i = 0; i + ahead < n; ++i)
        out[i] = snare[i + ahead] / mean;
    return out;
}

}  // namespace

Found find(std::span<const Seconds> beats, std::int64_t beatsPerBar, const Evidence& evidence,
           const Weights& weights, Seconds musicStart) {
    const std::size_t n = beats.size();
    if (n == 0) return {};
    const std::size_t b = beatsPerBar < 2 ? 1 : static_cast<std::size_t>(beatsPerBar);

    const double quarter =
        n > 1 ? (beats.back() - beats.front()).value() / static_cast<double>(n - 1) * 0.25 : 0.125;
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (beats[i].value() >= musicStart.value() - quarter) {
            start = i;
            break;
        }
    }

    std::vector<double> kick = onsetsOnBeats(beats, evidence.lowOnsets, evidence.lowFPS);
    std::vector<double> chords(n, 0.0), bass(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = beats[i].value();
        chords[i] = anyWithin(evidence.chordChanges, Seconds(t - 0.05), Seconds(t + 0.2)) ? 1 : 0;
        bass[i] = anyWithin(evidence.bassStarts, Seconds(t - 0.05), Seconds(t + 0.05)) ? 1 : 0;
    }
    const std::vector<double> drop =
        b == 4 ? dropTwoBeatsOn(beats, evidence, kick, start) : std::vector<double>(n, 0.0);
    const auto harmony = harmonyChanges(beats, evidence.chroma, evidence.chromaFPS);
    const auto barHarmony =
        harmonyChanges(beats, evidence.chroma, evidence.chromaFPS, std::max<std::size_t>(1, b / 2));
    const auto root =
        rootOnBeats(beats, evidence.bassChroma, evidence.chordChroma, evidence.chromaFPS, b);

    std::vector<double> total(n, 0.0);
    const std::pair<double, const std::vector<double>*> kinds[] = {
        {weights.kick, &kick},
        {weights.harmony / 2, &harmony},
        {weights.harmony / 2, &barHarmony},
        {weights.chords, &chords},
        {weights.bass, &bass},
        {weights.root, &root}};
    for (const auto& [weight, values] : kinds) {
        const double mean =
            std::accumulate(values->begin(), values->end(), 0.0) / static_cast<double>(n);
        if (!(mean > 0)) continue;
        for (std::size_t i = 0; i < n; ++i)
            total[i] += weight * (*values)[i] / mean;
    }
    // Beside the kick rather than in its place: a one-drop's kick falls with the drop and points
    // at the bar's third, but a lone accent on one or on four moves bar one only when it
    // outweighs the kick and the harmony.
    for (std::size_t i = 0; i < n; ++i)
        total[i] += weights.drop * drop[i];

    std::vector<double> score(b, 0.0);
    for (std::size_t k = 0; k < b; ++k) {
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = start; i < n; ++i) {
            if (i % b != k) continue;
            sum += total[i];
            ++count;
        }
        if (count) score[k] = sum / static_cast<double>(count);
    }
    score[start % b] +=
        std::accumulate(score.begin(), score.end(), 0.0) * weights.start / static_cast<double>(b);

    std::vector<std::size_t> order(b);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return score[x] > score[y]; });
    const std::size_t best = order[0];
    if (!(score[best] > 0)) return {static_cast<std::int64_t>(start), 0};
    const double second = b == 1 ? 0 : score[order[1]];
    std::size_t index = start;
    for (std::size_t i = start; i < n; ++i) {
        if (i % b == best) {
            index = i;
            break;
        }
    }
    return {static_cast<std::int64_t>(index), (score[best] - second) / score[best]};
}

}  // namespace cadrillo::DownbeatFinder
