/*
 * Finds beats in an onset envelope by dynamic programming. The tracker estimates a tempo, lets the
 * hint or the meter choose which multiple of it to count, and makes a tempo curve with one value a
 * frame. It then links frames into the chain that best trades onset strength against uneven
 * spacing, cuts that chain to the music's range and refuses it when it is short or barely stronger
 * than the envelope's mean. The correcting and extending functions work on finished beat times in
 * ascending order and return a new list. Nothing is kept between calls.
 */
#include "core/analysis/BeatTracker.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/TempoCurve.h"
#include "core/analysis/TempoDetector.h"
#include "core/analysis/TempoLevel.h"

namespace cadrillo::BeatTracker {

namespace {

// A frame index near fps * t, kept within what the index type holds.
std::int64_t frameNear(double position) {
    double r = std::round(position);
    // Clamping leaves NaN as it is, and casting NaN to an integer is undefined, so it becomes
    // frame 0.
    if (std::isnan(r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -1e15, 1e15));
}

std::vector<Seconds> midpoints(std::span<const Seconds> times) {
    std::vector<Seconds> out;
    for (std::size_t i = 0; i + 1 < times.size(); ++i)
        out.push_back((times[i] + times[i + 1]) / 2.0);
    return out;
}

}  // namespace

// The 99th percentile rather than the maximum, so that a few extreme frames in a long envelope
// don't set the level. Of 200 frames it takes index 198, the second largest; up to 100 frames it
// is the maximum.
float peakLevel(std::span<const float> envelope) {
    if (envelope.empty()) return 0;
    std::vector<float> sorted(envelope.begin(), envelope.end());
    const std::size_t k = std::min(sorted.size() - 1, sorted.size() * 99 / 100);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    return sorted[k];
}

// The first frame to reach 0.3 of the peak level. An envelope of zeros has threshold 0, so its
// first frame counts at once; an empty one gives 0.
Seconds musicStart(std::span<const float> envelope, double fps) {
    const float threshold = 0.3f * peakLevel(envelope);
    for (std::size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] >= threshold) return Seconds(static_cast<double>(i) / fps);
    return Seconds(0.0);
}

Seconds musicEnd(std::span<const float> envelope, double fps) {
    if (envelope.empty()) return Seconds(0.0);
    const float threshold = 0.3f * peakLevel(envelope);
    // The index is unsigned: testing before the decrement lets the loop visit frame 0 and stop
    // without wrapping round.
    for (std::size_t i = envelope.size(); i-- > 0;)
        if (envelope[i] >= threshold) return Seconds(static_cast<double>(i) / fps);
    return Seconds(static_cast<double>(envelope.size() - 1) / fps);
}

namespace {

// The multiples a hint may take a tempo by.
std::span<const double> hintFactors(std::int64_t beatsPerBar, std::int64_t beatUnit) {
    // 6/8, 9/8 and 12/8 are compound; 3/8 is not, and gets the factors of three.
    const bool compound = beatsPerBar > 3 && beatsPerBar % 3 == 0 && beatUnit == 8;
    // In a meter of three the dotted level (two to a bar of 3/4) is heard as often as the
    // beat, so the hint may take it up by a half as well.
    const bool threes = beatsPerBar % 3 == 0;
    static constexpr double compoundFactors[] = {1.0 / 3, 0.5, 2.0 / 3, 1, 1.5, 2, 3};
    static constexpr double threeFactors[] = {0.5, 2.0 / 3, 1, 1.5, 2};
    static constexpr double simpleFactors[] = {0.5, 1, 2};
    return compound ? std::span<const double>(compoundFactors)
           : threes ? std::span<const double>(threeFactors)
                    : std::span<const double>(simpleFactors);
}

// The multiple that puts the hint among the tempos a take moves through (within 8 %), the
// one nearest; none when no multiple does.
std::optional<double> movingFactor(double hint, const TempoDetector::MovingTempo& moving,
                                   std::int64_t beatsPerBar, std::int64_t beatUnit) {
    std::optional<double> best;
    double bestDistance = 0;
    for (double f : hintFactors(beatsPerBar, beatUnit)) {
        // The take's tempo that this factor would turn into the hint. Its distance from the moving
        // range is in octaves, 0 inside it: with hint 120 and a range of 56 to 64, factor 2 gives
        // 60 and fits, while factor 1 gives 120, about 0.9 octaves too high.
        const double level = hint / f;
        const double distance =
            std::max({0.0, std::log2(moving.lowest / level), std::log2(level / moving.highest)});
        if (distance > std::log2(1.08)) continue;
        // At equal distance, as when two levels both lie inside the range, the factor nearer to 1
        // wins.
        if (!best || distance < bestDistance ||
            (distance == bestDistance && std::fabs(std::log2(f)) < std::fabs(std::log2(*best)))) {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

// The result 1 means either that the tempo already fits or that no multiple comes within 8 %, so a
// caller that must know which compares the tempo with the hint itself. For hint 120 in 4/4, 62 BPM
// gives 2 (124 is near enough), but 75 BPM gives 1, as 150 is too far off.
double hintFactor(std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar, std::int64_t beatUnit,
                  double bpm) {
    if (!hintBPM || hintBPM->value() <= 0 || !(bpm > 0)) return 1;
    const auto hint = static_cast<double>(hintBPM->value());
    const std::span<const double> factors = hintFactors(beatsPerBar, beatUnit);
    double best = factors[0];
    for (double f : factors.subspan(1))
        if (std::fabs(std::log2(bpm * f / hint)) < std::fabs(std::log2(bpm * best / hint)))
            best = f;
    return std::fabs(bpm * best / hint - 1) <= 0.08 ? best : 1;
}

double meterLevel(std::span<const float> envelope, double fps, double bpm, std::int64_t beatsPerBar,
                  std::int64_t beatUnit, std::optional<double> expected,
                  std::span<const ChromaFrame> chroma, double chromaFPS,
                  const TempoLevel::Bands& bands) {
    return TempoLevel::choose(TempoLevel::measure(envelope, fps, bpm, chroma, chromaFPS, bands),
                              bpm, beatsPerBar, beatUnit, expected);
}

// Takes the highest frame within 20 ms either side of each time, so a beat slightly off its onset
// still gets the onset's strength; at 100 frames a second that is five frames. A time beyond the
// envelope adds 0 but still counts in the mean. The times must not be empty, or the mean is 0 / 0.
float peakMean(std::span<const Seconds> times, std::span<const float> envelope, double fps) {
    const auto w = static_cast<std::int64_t>(std::trunc(0.02 * fps));
    const auto count = static_cast<std::int64_t>(envelope.size());
    float sum = 0;
    for (Seconds t : times) {
        const std::int64_t c = frameNear(fps * t.value());
        const std::int64_t from = std::max<std::int64_t>(0, c - w);
        const std::int64_t to = std::min(count - 1, c + w);
        float peak = 0;
        if (from <= to)
            peak = *std::max_element(envelope.begin() + from, envelope.begin() + to + 1);
        sum += peak;
    }
    return sum / static_cast<float>(times.size());
}

std::vector<Seconds> correctOffbeat(std::span<const Seconds> times, std::span<const float> envelope,
                                    double fps) {
    std::vector<Seconds> same(times.begin(), times.end());
    if (times.size() <= 7) return same;
    // The last beat is left out so that both means are taken over the same number of times, one
    // for each interval.
    const float onBeats = peakMean(times.first(times.size() - 1), envelope, fps);
    auto between = midpoints(times);
    const float offBeats = peakMean(between, envelope, fps);
    if (offBeats > 1.3f * onBeats && offBeats > 0) return between;
    return same;
}

std::vector<Seconds> correctStartPhase(std::span<const Seconds> times, Seconds musicStart) {
    std::vector<Seconds> same(times.begin(), times.end());
    if (times.size() <= 7) return same;
    std::size_t idx = 0;
    for (std::size_t i = 0; i < times.size(); ++i)
        if (times[i] <= musicStart) idx = i;
    // Keeps idx + 1 a valid beat when the music starts at or after the last one.
    idx = std::min(idx, times.size() - 2);
    const double d = (times[idx + 1] - times[idx]).value();
    if (!(d > 0)) return same;
    // Where the music starts within its beat interval, as a fraction. With beats at 1.0 and 1.5
    // and a start at 1.24 the phase is 0.48, and the beats move by half an interval; only phases
    // between 0.35 and 0.65 do that. The remainder is negative when the music starts before the
    // first beat, hence the added 1.
    double phase = std::fmod((musicStart - times[idx]).value() / d, 1.0);
    if (phase < 0) phase += 1;
    if (!(std::min(phase, 1 - phase) > 0.35)) return same;
    std::vector<Seconds> out;
    // The midpoints number one fewer than the beats; this half step before the first beat makes up
    // for it unless it falls before time 0.
    const Seconds before = times[0] - 0.5 * (times[1] - times[0]);
    if (before >= Seconds(0)) out.push_back(before);
    auto between = midpoints(times);
    out.insert(out.end(), between.begin(), between.end());
    return out;
}

std::vector<Seconds> extendToStart(std::span<const Seconds> times, Seconds musicStart) {
    std::vector<Seconds> out(times.begin(), times.end());
    if (times.size() < 2) return out;
    const double d = (times[1] - times[0]).value();
    // A step of zero would never move back, and the loop below would not end.
    if (!(d > 0)) return out;
    std::vector<Seconds> added;
    double a = times[0].value();
    while (a > 0) {
        a -= d;
        // Steps may pass the music's start by a quarter of a beat and time 0 by a tenth. From a
        // first beat at 0.98 with steps of 0.5 and music from 0, it adds 0.48, then -0.02, which
        // is set to 0 and ends the loop.
        if (!(a >= musicStart.value() - 0.25 * d && a >= -0.1 * d)) break;
        if (a < 0) a = 0;
        added.emplace_back(a);
    }
    out.insert(out.begin(), added.rbegin(), added.rend());
    return out;
}

bool secondSourceUsable(double level, double takeLevel) {
    // Without the first test two silent sources would pass, as 0 >= 0.
    return takeLevel > 0 && level >= 0.2 * takeLevel;
}

std::optional<Result> track(std::span<const float> envelope, std::optional<MeterBPM> hintBPM,
                            std::int64_t beatsPerBar, std::int64_t beatUnit, Seconds start,
                            Seconds end, bool findBounds, double fps, double tightness,
                            std::span<const ChromaFrame> chroma, double chromaFPS,
                            const TempoLevel::Bands& bands) {
    const auto estimate = TempoDetector::estimate(envelope, fps);
    if (!estimate.bpm) return std::nullopt;
    double tempo = estimate.bpm->value();

    bool hinted = false;
    if (hintBPM && hintBPM->value() >= 1) {
        const auto hint = static_cast<double>(hintBPM->value());
        // A factor of 1 alone doesn't tell a fitting tempo from one that no multiple fits; the
        // second test picks out the latter.
        if (hintFactor(hintBPM, beatsPerBar, beatUnit, tempo) == 1 &&
            std::fabs(tempo / hint - 1) > 0.08) {
            // A take whose tempo moves passes through the hint, most often where it starts:
            // the hint chooses the level, and the tempo curve follows the take from there.
            const auto moving = TempoDetector::windowTempos(envelope, fps);
            if (moving && moving->moves())
                if (const auto factor = movingFactor(hint, *moving, beatsPerBar, beatUnit)) {
                    tempo = moving->middle * *factor;
                    hinted = true;
                }
            if (!hinted) {
                // The level the take row counts by the same rule: a pulse of the take near the
                // hint that no fold of the found tempo meets, as a groove heard across its
                // sixteenths has.
                const double level = meterLevel(envelope, fps, tempo, beatsPerBar, beatUnit,
                                                std::optional(hint), chroma, chromaFPS, bands);
                // The level replaces the tempo only when it lands near the hint; otherwise the
                // estimate stands and goes on to the choice by meter below.
                if (std::fabs(level / hint - 1) <= 0.08)
                    tempo = TempoDetector::refine(envelope, fps, level);
            }
        }
        if (!hinted) {
            const double factor = hintFactor(hintBPM, beatsPerBar, beatUnit, tempo);
            // Once the hint has settled the level, the choice by meter below is skipped, so it
            // can't undo the fold.
            hinted = factor != 1 || std::fabs(tempo / hint - 1) <= 0.08;
            tempo *= factor;
        }
    }
    // A song whose tempo moves, or no hint at all: the level the meter counts, nearest the
    // hint when there is one.
    if (!hinted)
        tempo =
            meterLevel(envelope, fps, tempo, beatsPerBar, beatUnit,
                       hintBPM && hintBPM->value() >= 1 ? std::optional<double>(hintBPM->value())
                                                        : std::nullopt,
                       chroma, chromaFPS, bands);

    const std::size_t n = envelope.size();
    const auto curve = TempoCurve::make(envelope, fps, tempo);
    // Past this check there is at least one frame and a tempo for each, which the divisions by n
    // and the last element of the curve rely on.
    if (curve.empty() || curve.size() != n) return std::nullopt;

    double mean = 0;
    for (float v : envelope)
        mean += v;
    mean /= static_cast<double>(n);
    double variance = 0;
    for (float v : envelope)
        variance += (v - mean) * (v - mean);
    variance /= static_cast<double>(n);
    // A flat envelope has no onsets to follow, and its deviation of 0 can't be divided by.
    if (!(variance > 0)) return std::nullopt;
    const double deviation = std::sqrt(variance);

    // Scaling by the deviation makes the tightness weigh the same on quiet and loud takes.
    std::vector<double> normalized(n);
    for (std::size_t i = 0; i < n; ++i)
        normalized[i] = envelope[i] / deviation;
    std::vector<double> cumulative = normalized;
    std::vector<std::int64_t> backLink(n, -1);

    // ln((l - m) / p) = ln(l - m) - ln(p): the logarithms of whole distances once.
    std::vector<double> logDistance(1, 0.0);
    for (std::size_t l = 0; l < n; ++l) {
        // The window for the previous beat runs from two periods back to just over half a period
        // back. At 100 frames a second and 120 BPM the period is 50 frames, so frame 1000 looks at
        // frames 900 to 974.
        const double period = fps * 60 / curve[l];
        const auto reach = std::llround(2 * period);
        const auto nearest = std::llround(period / 2);
        const auto li = static_cast<std::int64_t>(l);
        const std::int64_t from = std::max<std::int64_t>(0, li - reach);
        const std::int64_t to = li - nearest;
        if (from >= to) continue;
        // The table grows only to the widest window met so far. Its entry 0 is a filler: each m
        // lies before li - nearest, so the distance is at least 1.
        while (static_cast<std::int64_t>(logDistance.size()) <= li - from)
            logDistance.push_back(std::log(static_cast<double>(logDistance.size())));
        const double logPeriod = std::log(period);
        double bestScore = 0;
        std::int64_t best = -1;
        for (std::int64_t m = from; m < to; ++m) {
            // The penalty is 0 at exactly one period and equal for half and double: ln 2 squared
            // is about 0.48, which costs 48 at tightness 100.
            const double x = logDistance[static_cast<std::size_t>(li - m)] - logPeriod;
            const double score = cumulative[static_cast<std::size_t>(m)] - tightness * x * x;
            if (best < 0 || score > bestScore) {
                bestScore = score;
                best = m;
            }
        }
        // A chain starts afresh rather than link to a beat that costs more than it brings:
        // the first onset of the music is not pulled a period away from the silence before.
        if (bestScore <= 0) continue;
        // Frames are taken in ascending order, so the score of each earlier frame is already final
        // when a later one links to it.
        cumulative[l] = bestScore + normalized[l];
        backLink[l] = best;
    }

    const double lastPeriod = std::trunc(fps * 60 / curve[n - 1]);
    std::size_t lastBeat = n - 1;
    if (lastPeriod > 0) {
        // The last beat is sought only within the final period, 50 frames in the example above; a
        // period longer than the envelope takes in all of it.
        const std::size_t from =
            lastPeriod >= static_cast<double>(n) ? 0 : n - static_cast<std::size_t>(lastPeriod);
        lastBeat = from;
        for (std::size_t i = from; i < n; ++i)
            if (cumulative[i] > cumulative[lastBeat]) lastBeat = i;
    }
    std::vector<std::int64_t> frames;
    // Links point to earlier frames and the first beat's is -1, which ends the walk; the frames
    // come out last to first.
    for (auto f = static_cast<std::int64_t>(lastBeat); f >= 0;
         f = backLink[static_cast<std::size_t>(f)])
        frames.push_back(f);
    std::reverse(frames.begin(), frames.end());

    if (findBounds) {
        start = musicStart(envelope, fps);
        end = musicEnd(envelope, fps);
    }
    // Half a beat at the overall tempo, 0.25 s at 120 BPM, so that a beat just outside the music's
    // range is kept.
    const double slack = 30 / tempo;
    std::vector<Seconds> kept;
    for (auto f : frames) {
        const double t = static_cast<double>(f) / fps;
        if (start.value() - slack <= t && t <= end.value() + slack) kept.emplace_back(t);
    }
    if (kept.size() < 8) return std::nullopt;
    if (!(peakMean(kept, envelope, fps) > 1.5 * mean)) return std::nullopt;
    // The mean tempo of the kept beats, not the one the search used: 9 beats over 4 s have 8
    // intervals and give 120.
    const double bpm =
        static_cast<double>(kept.size() - 1) * 60 / (kept.back() - kept.front()).value();
    return Result{std::move(kept), bpm, start};
}

}  // namespace cadrillo::BeatTracker
