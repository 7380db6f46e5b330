/*
 * Autocorrelation finds the strongest period in a list of onset strengths, then a comb of evenly
 * spaced beats sharpens it into a tempo. If the whole take shows no clear period, 10 s windows are
 * searched for a tempo that keeps climbing or falling; otherwise its quarters, then 20 s windows,
 * show whether it drifts or wanders. Periods are counted in frames as 60 * fps / BPM, so 120 BPM
 * at 100 fps is 50 frames. Functions taking s expect an envelope already passed through smooth;
 * those taking e receive it raw and smooth it where needed.
 */
#include "core/analysis/TempoDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo::TempoDetector {

namespace {

// Sum of a[i] b[i] in single precision, in eight lanes so that it vectorises.
float dot(const float* a, const float* b, std::size_t n) {
    float lane[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t j = 0; j < 8; ++j)
            lane[j] += a[i + j] * b[i + j];
    // Float addition depends on its order, so the lanes are joined in a fixed one; regrouping them
    // can change the last bits of the result.
    float sum =
        ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    // What does not fill a block of eight is added singly: of 19 values, the last 3.
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Lags in frames as whole numbers, with room to spare against overflow.
bool wholeFrames(double value) {
    // The bound lets the casts to whole numbers and products such as 8 * maxLag fit in 64 bits; an
    // infinite or NaN lag fails here too.
    return std::isfinite(value) && std::fabs(value) < 1e15;
}

// Reads an autocorrelation at fractional lags, relative to lag 0, so a perfectly repeating
// envelope scores about 1. The list must not be empty and its first value must be above zero,
// which autocorrelate checks before building one.
class Autocorrelation {
  public:
    Autocorrelation(std::vector<double> ac) : ac_(std::move(ac)), last_(ac_.size() - 1) {}

    double at(std::size_t k) const { return ac_[k]; }
    bool usable(double c) const {
        // linearRead also reads the entry after trunc(c), so that one has to exist as well.
        return c >= 0 && std::trunc(c) + 1 <= static_cast<double>(last_);
    }

    // The mean of ac(j c) / ac[0] over j = 1...m, up to the first multiple past the end.
    double meanOfMultiples(double c, int m) const {
        if (!usable(c)) return 0;
        double sum = 0;
        int used = 0;
        for (int j = 1; j <= m; ++j) {
            double x = j * c;
            if (!usable(x)) break;
            sum += linearRead(std::span<const double>(ac_), x) / ac_[0];
            ++used;
        }
        return used ? sum / used : 0;
    }

  private:
    // Declared before last_ because members are initialised in this order: last_ takes its size
    // from the list already moved in here.
    std::vector<double> ac_;
    std::size_t last_;
};

// The upper middle of values, of which there is one at least.
double middle(std::vector<double> values) {
    // Works on a copy, so the caller's list keeps its time order. Of four values this picks the
    // third smallest.
    const auto at = static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[values.size() / 2];
}

}  // namespace

std::optional<Periodicity> autocorrelate(std::span<const float> e, bool prior, double fps,
                                         double lowBPM, double highBPM) {
    const std::size_t n = e.size();
    double minLagValue = std::floor(60 * fps / highBPM);
    double maxLagValue = std::ceil(60 * fps / lowBPM);
    if (!wholeFrames(minLagValue) || !wholeFrames(maxLagValue)) return std::nullopt;
    // The range must be longer than four of the longest periods: for 40 to 240 BPM at 100 fps the
    // lags are 25 to 150, so more than 600 frames. A shortest lag of 2 keeps the peak test below
    // from comparing with lag 0, which is the highest of all.
    if (4 * maxLagValue >= static_cast<double>(n) || minLagValue < 2) return std::nullopt;
    const auto minLag = static_cast<std::size_t>(minLagValue);
    const auto maxLag = static_cast<std::size_t>(maxLagValue);

    double total = 0;
    for (float v : e)
        total += v;
    const auto mean = static_cast<float>(total / static_cast<double>(n));
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = e[i] - mean;

    // Room for eight multiples of the longest lag plus the neighbour that interpolation reads, but
    // no lag beyond half the range, where few products are left to average.
    const std::size_t last = std::min(n / 2, 8 * maxLag + 2);
    std::vector<double> values(last + 1, 0.0);
    for (std::size_t k = 0; k <= last && k < n; ++k)
        values[k] =
            static_cast<double>(dot(x.data(), x.data() + k, n - k)) / static_cast<double>(n - k);
    // A flat envelope has no variation about its mean, and every score divides by this value.
    if (!(values[0] > 0)) return std::nullopt;
    Autocorrelation ac(std::move(values));

    double bestScore = -std::numeric_limits<double>::infinity();
    std::optional<std::size_t> bestLag;
    for (std::size_t k = minLag; k <= maxLag; ++k) {
        // Only local peaks compete, so the slope of a peak outside the band cannot win at the
        // band's edge. Equal neighbours pass, and of equal scores the shorter lag stays.
        if (!(ac.at(k - 1) <= ac.at(k) && ac.at(k + 1) <= ac.at(k))) continue;
        double weight = 1;
        if (prior) {
            // The distance from 120 BPM in octaves, over a width of 1.2: 60 and 240 BPM are both
            // one octave away and keep about 0.71 of their score.
            double z = std::log2((60 * fps / static_cast<double>(k)) / 120) / 1.2;
            weight = std::exp(-0.5 * z * z);
        }
        double score = weight * ac.meanOfMultiples(static_cast<double>(k), 4);
        if (score > bestScore) {
            bestScore = score;
            bestLag = k;
        }
    }
    if (!bestLag) return std::nullopt;

    double position = static_cast<double>(*bestLag);
    double positionScore = ac.meanOfMultiples(position, 8);
    // Whole lags are too coarse: at 100 fps, lags 50 and 51 are 120 and 117.6 BPM. Hundredths of a
    // frame within one frame either side are tried over eight multiples, since an error in the lag
    // grows eightfold by the eighth.
    for (int s = -100; s <= 100; ++s) {
        double c = static_cast<double>(*bestLag) + s / 100.0;
        double score = ac.meanOfMultiples(c, 8);
        if (score > positionScore) {
            positionScore = score;
            position = c;
        }
    }
    // Measured without the weighting towards 120 BPM, so confidence tells how well the envelope
    // repeats and not how usual its tempo is.
    double strength = std::clamp(ac.meanOfMultiples(position, 4), 0.0, 1.0);
    return Periodicity{60 * fps / position, strength};
}

std::vector<float> smooth(std::span<const float> e, double fps) {
    const double sigma = fps * 0.025;
    // At 100 fps sigma is 2.5 frames and the radius 7, a kernel of 15. Its centre is 1, so a lone
    // onset keeps its height.
    const auto radius = static_cast<std::int64_t>(std::trunc(3 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    for (std::int64_t d = -radius; d <= radius; ++d)
        kernel[static_cast<std::size_t>(d + radius)] =
            static_cast<float>(std::exp(-static_cast<double>(d * d) / (2 * sigma * sigma)));
    const auto n = static_cast<std::int64_t>(e.size());
    std::vector<float> out(e.size(), 0.0f);
    for (std::int64_t j = 0; j < n; ++j) {
        float v = e[static_cast<std::size_t>(j)];
        // Each onset is spread outwards, so silent frames cost nothing; negative and NaN values
        // add nothing.
        if (!(v > 0)) continue;
        // Clips the kernel at both ends of the envelope.
        std::int64_t from = std::max(-radius, -j);
        std::int64_t to = std::min(radius, n - 1 - j);
        for (std::int64_t d = from; d <= to; ++d)
            out[static_cast<std::size_t>(j + d)] +=
                v * kernel[static_cast<std::size_t>(d + radius)];
    }
    return out;
}

std::optional<double> combTempo(std::span<const float> s, std::int64_t from, std::int64_t limit,
                                std::span<const double> candidates, double fps, double phaseStep) {
    std::optional<double> best;
    double bestScore = 0;
    const auto span = static_cast<double>(limit - from - 1);
    const auto end = static_cast<double>(limit);
    for (double c : candidates) {
        double p = 60 * fps / c;
        if (!(p > 0)) continue;
        double beats = std::trunc(span / p);
        if (!(beats >= 8)) return std::nullopt;
        const auto b = static_cast<std::int64_t>(beats);
        for (double phase = 0; phase < p; phase += phaseStep) {
            float sum = 0;
            for (std::int64_t k = 0; k < b; ++k) {
                double x = static_cast<double>(from) + phase + static_cast<double>(k) * p;
                // Phase stays below p and b periods fit the span, so reads end before the last
                // frame; this catches a position that rounding pushes onto it, where the
                // interpolation would read past the limit.
                if (std::trunc(x) + 1 >= end) break;
                sum += static_cast<float>(linearRead(s, x));
            }
            double score = static_cast<double>(sum) / beats;
            // The first score counts even when it is 0, so a silent range gives the first
            // candidate and not none.
            if (!best || score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
    }
    return best;
}

namespace {

// The best mean of combScore and the first phase that reaches it.
std::pair<double, double> combAndPhase(std::span<const float> s, std::int64_t from,
                                       std::int64_t limit, double bpm, double fps,
                                       double phaseStep) {
    const double p = 60 * fps / bpm;
    const auto span = static_cast<double>(limit - from - 1);
    if (!(p >= 1) || !(8 * p <= span)) return {0, 0};
    // One period is held back for the phase, so no read needs a bounds check. With 2000 frames and
    // p = 50 the span is 1999, giving 39 beats and a last read below frame 1950.
    const auto beats = static_cast<std::int64_t>((span - p) / p) + 1;
    double best = 0, bestPhase = 0;
    for (double phase = 0; phase < p; phase += phaseStep) {
        double sum = 0;
        for (std::int64_t k = 0; k < beats; ++k)
            sum += linearRead(s, static_cast<double>(from) + phase + static_cast<double>(k) * p);
        if (sum / static_cast<double>(beats) > best) {
            best = sum / static_cast<double>(beats);
            bestPhase = phase;
        }
    }
    return {best, bestPhase};
}

}  // namespace

double combScore(std::span<const float> s, std::int64_t from, std::int64_t limit, double bpm,
                 double fps, double phaseStep) {
    return combAndPhase(s, from, limit, bpm, fps, phaseStep).first;
}

Pulse bestPulse(std::span<const float> s, double fps, double bpm) {
    Pulse best{0, bpm, 0};
    // Thirteen tempos half a percent apart: around 120 BPM, 116.4 to 123.6 in steps of 0.6. When
    // nothing scores above 0, the given bpm stays with phase 0.
    for (int i = -6; i <= 6; ++i) {
        const double candidate = bpm * (1 + i / 200.0);
        const auto [score, phase] =
            combAndPhase(s, 0, static_cast<std::int64_t>(s.size()), candidate, fps, 1);
        if (score > best.strength) best = {score, candidate, phase};
    }
    return best;
}

double pulseStrength(std::span<const float> s, double fps, double bpm) {
    return bestPulse(s, fps, bpm).strength;
}

double betweenBeats(std::span<const float> s, double fps, double bpm) {
    const double p = 60 * fps / bpm;
    // Subtracting after the conversion makes an empty envelope -1, which the next check turns
    // away; an unsigned size would wrap round.
    const auto last = static_cast<double>(s.size()) - 1;
    if (!(p >= 5) || !(8 * p <= last)) return 0;
    const auto beats = static_cast<std::int64_t>(std::trunc((last - p) / p)) + 1;
    double phase = 0, onBeats = 0;
    for (double at = 0; at < p; at += 1) {
        double sum = 0;
        for (std::int64_t k = 0; k < beats; ++k)
            sum += linearRead(s, at + static_cast<double>(k) * p);
        if (sum > onBeats) {
            onBeats = sum;
            phase = at;
        }
    }
    if (!(onBeats > 0)) return 0;
    double between = 0;
    for (std::int64_t k = 0; k < beats; ++k) {
        const double beat = phase + static_cast<double>(k) * p;
        // The fifth of a period next to each beat is left out, so the beat's own smoothed flank
        // does not count as sound between beats. With p = 50, frames 10 to 40 after the beat are
        // searched.
        const auto from = static_cast<std::size_t>(std::ceil(beat + 0.2 * p));
        const auto to = std::min(s.size() - 1, static_cast<std::size_t>(beat + 0.8 * p));
        float peak = 0;
        for (std::size_t i = from; i <= to; ++i)
            peak = std::max(peak, s[i]);
        between += peak;
    }
    // Both sums run over the same number of beats, so their ratio is that of the means.
    return between / onBeats;
}

std::vector<double> quarterBPMSteps(double start, double end) {
    std::vector<double> out;
    for (int k = 0;; ++k) {
        // Computed from start each time, so rounding does not build up along the list.
        double c = std::fma(k, 0.25, start);
        if (!(c <= end)) break;
        out.push_back(c);
    }
    return out;
}

double refine(std::span<const float> e, double fps, double bpm) {
    const auto n = static_cast<std::int64_t>(e.size());
    const auto radius = static_cast<std::int64_t>(std::trunc(fps * 0.025 * 3));
    if (4 * radius >= n) return bpm;
    std::vector<double> candidates;
    // Steps of a thousandth: around 120 BPM, 115.2 to 124.8 by 0.12. The comb spans the whole
    // take, where an error of a thousandth puts the 200th beat a fifth of a beat off, so it
    // separates tempos that autocorrelation cannot.
    for (int i = -40; i <= 40; ++i)
        candidates.push_back(bpm * (1 + i / 1000.0));
    auto s = smooth(e, fps);
    return combTempo(s, 0, n, candidates, fps, 0.5).value_or(bpm);
}

std::optional<TempoEstimate::Drift> drift(std::span<const float> e, double fps, double bpm) {
    const std::size_t n = e.size();
    if (static_cast<double>(n) / fps < 60) return std::nullopt;
    const std::size_t q = n / 4;
    double tempos[4];
    for (std::size_t k = 0; k < 4; ++k) {
        // The narrow band around bpm keeps each quarter at the same beat level, so a half or
        // double tempo cannot look like drift. One quarter without a clear pulse rules out drift.
        auto r = autocorrelate(e.subspan(k * q, q), false, fps, 0.88 * bpm, 1.12 * bpm);
        if (!r || r->strength < 0.05) return std::nullopt;
        tempos[k] = r->bpm;
    }
    bool rising = true, falling = true;
    for (int k = 0; k < 3; ++k) {
        // Every step must go the same way by more than 0.3 BPM. Quarters at 120, 121, 122 and 123
        // drift; 120, 121, 121.2 and 124 do not, as the middle step is only 0.2.
        double step = tempos[k + 1] - tempos[k];
        rising = rising && step > 0.3;
        falling = falling && step < -0.3;
    }
    if (!rising && !falling) return std::nullopt;
    const MeterBPM from = roundedTempo(MeterTempo(tempos[0]));
    const MeterBPM to = roundedTempo(MeterTempo(tempos[3]));
    if (std::llabs(to.value() - from.value()) < 3) return std::nullopt;
    return TempoEstimate::Drift{from, to};
}

std::optional<LocalTempos> localTempos(std::span<const float> e, double fps, double bpm) {
    const auto n = static_cast<std::int64_t>(e.size());
    if (static_cast<double>(n) / fps < 60) return std::nullopt;
    auto s = smooth(e, fps);
    const auto width = static_cast<std::int64_t>(std::trunc(20 * fps));
    const auto step = static_cast<std::int64_t>(std::trunc(10 * fps));
    if (width < 1 || step < 1) return std::nullopt;
    auto candidates = quarterBPMSteps(0.85 * bpm, 1.15 * bpm);
    std::vector<double> tempos;
    for (std::int64_t l = 0; l + width <= n; l += step)
        if (auto t = combTempo(s, l, l + width, candidates, fps, 1)) tempos.push_back(*t);
    if (tempos.size() < 4) return std::nullopt;
    std::sort(tempos.begin(), tempos.end());
    // A tenth is dropped at each end, rounded down, so that a few misheard windows do not set the
    // spread: 25 windows lose two at each end, fewer than ten lose none.
    const std::size_t drop = tempos.size() / 10;
    const std::span<const double> kept(tempos.data() + drop, tempos.size() - 2 * drop);
    double sum = 0;
    for (double t : kept)
        sum += t;
    double mean = sum / static_cast<double>(kept.size());
    return LocalTempos{mean, (kept.back() - kept.front()) / mean};
}

std::optional<MovingTempo> windowTempos(std::span<const float> e, double fps) {
    const auto width = static_cast<std::size_t>(10 * fps);
    const auto step = static_cast<std::size_t>(5 * fps);
    MovingTempo out;
    // Spread, so that onsets a tempo moving within a window puts off its period still meet.
    const auto smoothed = smooth(e, fps);
    for (std::size_t from = 0; step > 0 && from + width <= e.size(); from += step) {
        const auto found = autocorrelate(std::span<const float>(smoothed).subspan(from, width),
                                         true, fps, lowestBPM, highestBPM);
        // A window without a clear pulse is skipped, so neighbours in the list may lie further
        // apart than 5 s; the two lists stay in step.
        if (found && found->strength >= minimumConfidence) {
            out.tempos.push_back(found->bpm);
            out.strengths.push_back(found->strength);
        }
    }
    if (out.tempos.size() < 3) return std::nullopt;
    // Each window folded onto the one before, as a tempo runs on by more than a half; then
    // the whole run onto the level most windows were heard at.
    auto fold = [](double& t, double onto) {
        // A ratio of at most the square root of 2 either way is the nearest octave: after 133 BPM,
        // a window heard at 66.5 becomes 133.
        while (t > std::sqrt(2.0) * onto)
            t /= 2;
        while (t < onto / std::sqrt(2.0))
            t *= 2;
    };
    // Taken before folding, which chains every window to the first and would carry that one's
    // level through the run. Heard at 50, 104, 108 and 112, the middle is 108; folding gives 50,
    // 52, 54 and 56, and the scaling below doubles these to 100, 104, 108 and 112.
    const double heard = middle(out.tempos);
    for (std::size_t i = 1; i < out.tempos.size(); ++i)
        fold(out.tempos[i], out.tempos[i - 1]);
    double run = middle(out.tempos);
    const double level = run;
    fold(run, heard);
    for (double& t : out.tempos)
        t *= run / level;
    out.middle = middle(out.tempos);
    const auto [lowest, highest] = std::minmax_element(out.tempos.begin(), out.tempos.end());
    out.lowest = *lowest;
    out.highest = *highest;
    return out;
}

bool MovingTempo::steadily() const {
    std::size_t rising = 0, falling = 0;
    for (std::size_t i = 1; i < tempos.size(); ++i) {
        rising += tempos[i] > tempos[i - 1];
        falling += tempos[i] < tempos[i - 1];
    }
    // Needs at least one tempo, as the unsigned subtraction would wrap; windowTempos returns three
    // or more. Of four steps three must agree, of two both; equal neighbours count for neither
    // direction.
    const std::size_t steps = tempos.size() - 1;
    return 4 * std::max(rising, falling) >= 3 * steps;
}

TempoEstimate estimate(std::span<const float> e, double fps) {
    auto r = autocorrelate(e, true, fps, lowestBPM, highestBPM);
    if (!r || r->strength < minimumConfidence) {
        const auto moving = windowTempos(e, fps);
        // Both tests are needed: a run that hardly moves is no drift, and one that moves back and
        // forth has no direction to report.
        if (!moving || !moving->moves() || !moving->steadily()) return TempoEstimate::none();
        TempoEstimate out;
        out.bpm = MeterTempo(moving->middle);
        out.confidence = middle(moving->strengths);
        out.alternatives = tempoAlternatives(*out.bpm);
        out.drift = TempoEstimate::Drift{roundedTempo(MeterTempo(moving->tempos.front())),
                                         roundedTempo(MeterTempo(moving->tempos.back()))};
        return out;
    }
    TempoEstimate out;
    double bpm = refine(e, fps, r->bpm);
    out.bpm = MeterTempo(bpm);
    out.confidence = r->strength;
    out.alternatives = tempoAlternatives(MeterTempo(bpm));
    out.drift = drift(e, fps, bpm);
    // A drifting tempo also spreads its local tempos, so wandering is looked for only when there
    // is no drift.
    if (!out.drift) {
        auto local = localTempos(e, fps, bpm);
        // Windows from 117 to 123 BPM around a mean of 120 reach the 0.05. The mean of the windows
        // then replaces the refined tempo, which assumed one period throughout.
        out.varies = local && local->spread >= 0.05;
        if (out.varies) out.bpm = MeterTempo(local->mean);
    }
    return out;
}

}  // namespace cadrillo::TempoDetector
