#include "core/analysis/TempoLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/analysis/TempoDetector.h"
#include "core/model/RecordCoding.h"

namespace cadrillo::TempoLevel {

namespace {

thread_local MarkProbe* probe = nullptr;

}  // namespace

struct ProbeAccess {
    static void read(std::string_view measure, double mark, double value) {
        if (probe) probe->readings_.push_back({measure, mark, value});
    }
    static void clear() {
        if (probe) probe->readings_.clear();
    }
};

MarkProbe::MarkProbe() : outer_(probe) {
    probe = this;
}

MarkProbe::~MarkProbe() {
    probe = outer_;
}

namespace {

void read(std::string_view measure, double mark, double value) {
    ProbeAccess::read(measure, mark, value);
}

// The ratio of two measures, 0 when the second is none.
double over(double a, double b) {
    return b > 0 ? a / b : 0;
}

// Thirds and triples for meters of three, and the halves and doubles of the tempo's 3/2
// and 2/3 for a found tempo that is a fifth off in a meter of two.
constexpr double multiples[] = {0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1, 4.0 / 3, 1.5, 2, 3, 4};

constexpr double threeFactors[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 1, 1.5, 2, 3, 4};

// A quarter-note beat is mostly divided in two: below this share of its beats' strength
// between them, a level counts as undivided.
constexpr double divided = 0.25;
// Slower than this a quarter-note level is rather a song of chords on every beat counted
// in halves.
constexpr double slowestQuarters = 56;
// A kick and a snare alternating on a level's beats part its odd and even beats by more than
// this, both ways: rock's half, whose beats are all kicks, stays below 0.1, rock's own beats
// under a loud guitar reach 0.13, funk's quarters 0.25.
constexpr double backbeatContrast = 0.11;
// A bass on every other beat pulses this much more strongly at half the level (a piano's chords
// on every beat stay below 1.15, a slow song's bass on its two chords a bar reaches 1.25).
constexpr double bassOnEveryOther = 1.2;
// Chord changes at a level's bars of four beats this much above their mean, and nearly as
// sharp as at bars of eight, say the harmony moves by bars of that level.
constexpr double sharpChanges = 3, asSharp = 0.8;
// Each side of a frame the harmony before it is compared with the harmony after it.
constexpr double harmonySpan = 0.35;

const Pulse* at(const Evidence& evidence, double bpm) {
    for (const Pulse& pulse : evidence.pulses)
        if (std::fabs(pulse.bpm / bpm - 1) < 1e-6) return &pulse;
    return nullptr;
}

// Whether bpm is the base times a power of two from a quarter to four.
bool folds(double bpm, double base) {
    const double octaves = std::log2(bpm / base);
    return std::fabs(octaves - std::round(octaves)) < 1e-6 && std::fabs(octaves) < 2.5;
}

// The mean strength of a tempo's half, itself and its double, those measured.
double family(const Evidence& evidence, double bpm) {
    double sum = 0;
    int count = 0;
    for (double f : {0.5, 1.0, 2.0})
        if (const Pulse* pulse = at(evidence, bpm * f)) {
            sum += pulse->strength;
            ++count;
        }
    return count > 0 ? sum / count : 0;
}

// In a meter of two or four a found tempo whose 3/2 or 2/3 pulses at least as strongly, and more
// strongly with its halves and doubles than the found one with its own, was heard across the
// beats (1.5 beats of a fast rock song, or a bossa's dotted quarters, sound like one). A tempo
// that moves blurs every pulse: there only a 3/2 or 2/3 clearly stronger by itself counts.
double dupleBase(const Evidence& evidence, double found) {
    const Pulse* here = at(evidence, found);
    if (!here) return found;
    double best = found;
    for (double f : {1.5, 2.0 / 3}) {
        const Pulse* other = at(evidence, found * f);
        if (!other) continue;
        if (!evidence.holds) {
            if (other->strength >= 1.15 * here->strength) return other->bpm;
        } else if (other->strength >= here->strength &&
                   family(evidence, other->bpm) > family(evidence, best)) {
            best = other->bpm;
        }
    }
    return best;
}

// The strongest level weighed by the likelihood of its tempo.
double likeliest(const Evidence& evidence, double found, bool threes, double centre) {
    const double base = threes ? found : dupleBase(evidence, found);
    double best = base;
    double bestScore = 0;
    for (const Pulse& pulse : evidence.pulses) {
        const bool counted =
            threes
                ? std::any_of(std::begin(threeFactors), std::end(threeFactors),
                              [&](double f) { return std::fabs(found * f / pulse.bpm - 1) < 1e-6; })
                : folds(pulse.bpm, base);
        if (!counted) continue;
        const double z = std::log2(pulse.bpm / centre) / 0.8;
        const double score = pulse.strength * std::exp(-0.5 * z * z);
        if (score > bestScore) {
            bestScore = score;
            best = pulse.bpm;
        }
    }
    return best;
}

// Half of the level when the level is no quarter-note beat: every other beat of it empty,
// or nothing between its beats while its half is divided, unless its chords change by bars
// of four of its beats rather than of eight while the half's bass sounds on each of its beats.
bool halves(const Evidence& evidence, double level) {
    const Pulse* here = at(evidence, level);
    const Pulse* half = at(evidence, level / 2);
    if (!here || !half || half->bpm < slowestQuarters) return false;
    if (probe) {
        read("halves: strength over the half's", 0.6, over(here->strength, half->strength));
        read("halves: between", divided, here->between);
        read("halves: the half's between", divided, half->between);
        read("halves: chord changes", sharpChanges, here->chords);
        read("halves: chord changes over the half's", asSharp, over(here->chords, half->chords));
        read("halves: the half's bass", bassOnEveryOther, half->bass);
    }
    if (here->strength < 0.6 * half->strength) return true;
    const bool barsOfFour = here->chords >= sharpChanges &&
                            here->chords >= asSharp * half->chords && half->bass < bassOnEveryOther;
    return here->between < divided && half->between >= divided && !barsOfFour;
}

// A level whose own beats alternate strong and weak, as a snare on every other beat makes
// them: its half pulses clearly more strongly than it does.
bool ownBackbeat(const Evidence& evidence, double level) {
    const Pulse* here = at(evidence, level);
    const Pulse* half = at(evidence, level / 2);
    return here && half && half->strength >= 1.1 * here->strength;
}

// A level a player accents as the beat: a kick and a snare alternate on its beats, or its
// bass sounds on every other one.
bool accented(const Pulse& pulse) {
    return pulse.backbeat >= backbeatContrast || pulse.bass >= bassOnEveryOther;
}

// The quarter-note levels the accents tell from their double, and the doubles.
constexpr double slowestBackbeat = 70, fastestBackbeat = 120;

// Where the double is the beat, its kick and snare alternate more sharply than the level's by
// this factor: fast rock's half, a kick on both of its beats and at random between, reads
// 0.07-0.15 above the mark, its own beats 1.4-2.1 times that; a slow funk groove's eighths read
// at most 0.95 times its own beats.
constexpr double sharperDouble = 1.2;

// A level's kick and snare alternate, and clearly more sharply than another level's.
bool sharperBackbeat(const Pulse& level, const Pulse& other) {
    return level.backbeat >= backbeatContrast && level.backbeat >= sharperDouble * other.backbeat;
}

// The backbeat is rather its double's than the level's: the level's kick and snare do not
// alternate, or they alternate clearly more sharply on its double's beats.
bool backbeatOnDouble(const Pulse& here, const Pulse& twice) {
    return here.backbeat < backbeatContrast || sharperBackbeat(twice, here);
}

// The backbeat of a fast song heard as the beat of a slow one: the double pulses nearly as
// strongly as the level, is divided itself, lands where this level's midpoints sound about as
// loud as its beats, and nothing accents this level (its beats are all kicks, the snare
// between them): no backbeat of its own against its double's, nor a bass on every other beat
// that makes them alternate strong and weak. A slow groove whose sixteenths fill its midpoints
// keeps its level: the snare falls on every other beat of it.
bool doubles(const Evidence& evidence, double level) {
    const Pulse* here = at(evidence, level);
    const Pulse* twice = at(evidence, 2 * level);
    if (!evidence.holds || !here || !twice || here->bpm < slowestBackbeat ||
        here->bpm > fastestBackbeat)
        return false;
    if (probe) {
        read("double: its strength over the level's", 0.8, over(twice->strength, here->strength));
        read("double: its between", divided, twice->between);
        read("double: the level's between", 0.69, here->between);
        read("double: the level's backbeat", backbeatContrast, here->backbeat);
        read("double: its backbeat", backbeatContrast, twice->backbeat);
        // Where both alternate, the ratio alone tells the double's backbeat from the level's.
        if (here->backbeat >= backbeatContrast && twice->backbeat >= backbeatContrast)
            read("double: its backbeat over the level's", sharperDouble,
                 over(twice->backbeat, here->backbeat));
        read("double: the level's bass", bassOnEveryOther, here->bass);
        if (const Pulse* half = at(evidence, level / 2))
            read("double: the half's strength over the level's", 1.1,
                 over(half->strength, here->strength));
    }
    const bool accentedBass = here->bass >= bassOnEveryOther && ownBackbeat(evidence, level);
    return twice->strength >= 0.8 * here->strength && twice->between >= divided &&
           here->between >= 0.69 && backbeatOnDouble(*here, *twice) && !accentedBass;
}

// A half-time groove's written beats are divided as eighths are, more than a slow song's
// eighths are by its sixteenths (these reach 0.37, half-time's beats 0.55 and more).
constexpr double dividedAsBeats = 0.45;

// Where a floor tom or a bass keeps a half-time groove's eighths, the onsets up to 150 Hz pulse
// at the level's double nearly as strongly as at the level (half-time's eighths read 1.01-1.11; a
// slow song's sixteenths on the hi-hat, which leave that band's every other one empty, 1.11 and
// up, and where they divide the level as half-time's eighths do, 1.22 and up); the kick then
// stands out less from the low band's eighths, so the level's bass stays near 1.
constexpr double lowEighths = 1.15;

// A level whose kick and bass sound on every other of its beats while its hi-hat divides each
// of them and its snare falls with the kick's beats, not between them (the kick on one, the
// snare on three): a half-time groove, kept at the level it is written in; or one whose kick and
// snare do not alternate on its divided beats while the low band sounds on each of their eighths
// (its time kept on the floor tom). A slow funk groove's eighths alternate its kick and snare.
bool halfTimeFeel(const Evidence& evidence, const Pulse& pulse) {
    if (pulse.backbeat >= backbeatContrast || pulse.between < dividedAsBeats) return false;
    if (pulse.bass >= bassOnEveryOther) return true;
    const Pulse* twice = at(evidence, 2 * pulse.bpm);
    return twice && twice->bass > 0 && twice->bass < lowEighths;
}

// A slow groove heard at its sixteenths' eighths: the half, a quarter-note level the accents
// tell, pulses more strongly than the level, its beats alternate strong and weak and a player
// accents them, unless the level has a half-time feel of its own or its own kick and snare
// alternate more sharply than the half's (fast rock's half, 0.15, beside its beats' 0.21).
bool backbeatBelow(const Evidence& evidence, double level) {
    const Pulse* here = at(evidence, level);
    const Pulse* half = at(evidence, level / 2);
    if (!evidence.holds || !here || !half || half->bpm < slowestBackbeat ||
        half->bpm > fastestBackbeat)
        return false;
    if (probe) {
        read("half: its strength over the level's", 1, over(half->strength, here->strength));
        if (const Pulse* quarter = at(evidence, level / 4))
            read("half: its half's strength over its", 1.1,
                 over(quarter->strength, half->strength));
        read("half: its backbeat", backbeatContrast, half->backbeat);
        read("half: its bass", bassOnEveryOther, half->bass);
        if (here->backbeat >= backbeatContrast)
            read("half: the level's backbeat over its", sharperDouble,
                 over(here->backbeat, half->backbeat));
        read("half-time: the level's bass", bassOnEveryOther, here->bass);
        read("half-time: the level's backbeat", backbeatContrast, here->backbeat);
        // The division tells a half-time feel only where its backbeat and its bass, or its low
        // band's eighths, say one.
        const Pulse* twice = at(evidence, 2 * level);
        const bool lowOnEighths = twice && twice->bass > 0 && twice->bass < lowEighths;
        if (here->backbeat < backbeatContrast && (here->bass >= bassOnEveryOther || lowOnEighths))
            read("half-time: the level's between", dividedAsBeats, here->between);
        if (twice && here->backbeat < backbeatContrast && here->bass < bassOnEveryOther)
            read("half-time: its double's bass", lowEighths, twice->bass);
    }
    return half->strength >= here->strength && ownBackbeat(evidence, half->bpm) &&
           accented(*half) && !halfTimeFeel(evidence, *here) && !sharperBackbeat(*here, *half);
}

// The pulse nearest the expected tempo within 8 % that pulses at least half as strongly as
// the found tempo: a groove heard across its sixteenths, a third off every level of it.
std::optional<double> nearExpected(const Evidence& evidence, double found, double expected) {
    const Pulse* here = at(evidence, found);
    if (!here) return std::nullopt;
    const Pulse* best = nullptr;
    for (const Pulse& pulse : evidence.pulses) {
        const double off = std::fabs(std::log2(pulse.bpm / expected));
        if (off > std::log2(1.08) || pulse.strength < 0.5 * here->strength) continue;
        if (!best || off < std::fabs(std::log2(best->bpm / expected))) best = &pulse;
    }
    return best ? std::optional(best->bpm) : std::nullopt;
}

// Per chroma frame, how far the harmony of the span after it lies from that of the span
// before it (1 - cosine); 0 near the ends.
std::vector<double> chordChanges(std::span<const ChromaFrame> chroma, double chromaFPS) {
    const auto n = chroma.size();
    std::vector<double> out(n, 0.0);
    const auto w = static_cast<std::size_t>(std::lround(harmonySpan * chromaFPS));
    if (w == 0 || n < 2 * w + 1) return out;
    std::vector<std::array<double, 12>> prefix(n + 1, std::array<double, 12>{});
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t q = 0; q < 12; ++q)
            prefix[i + 1][q] = prefix[i][q] + chroma[i][q];
    for (std::size_t k = w; k + w <= n; ++k) {
        double dot = 0, before = 0, after = 0;
        for (std::size_t q = 0; q < 12; ++q) {
            const double a = prefix[k][q] - prefix[k - w][q];
            const double b = prefix[k + w][q] - prefix[k][q];
            dot += a * b;
            before += a * a;
            after += b * b;
        }
        out[k] = before > 0 && after > 0 ? 1 - dot / std::sqrt(before * after) : 0;
    }
    return out;
}

// The mean of the changes every `period` frames at their best phase, over their mean; 0
// with fewer than four such bars.
double combOver(const std::vector<double>& changes, double period) {
    const auto n = static_cast<double>(changes.size());
    double mean = 0;
    for (double v : changes)
        mean += v;
    mean /= std::max(1.0, n);
    if (!(mean > 0) || !(period >= 1) || 4 * period > n) return 0;
    double best = 0;
    for (double phase = 0; phase < period; phase += 0.5) {
        double sum = 0;
        int count = 0;
        for (double x = phase; x + 1 < n; x += period) {
            const auto i = static_cast<std::size_t>(x);
            const double f = x - static_cast<double>(i);
            sum += (1 - f) * changes[i] + f * changes[i + 1];
            ++count;
        }
        if (count > 0) best = std::max(best, sum / count);
    }
    return best / mean;
}

// The peaks of the envelope within 20 ms of each beat from `phase` (frames) every `period`.
std::vector<double> beatPeaks(std::span<const float> envelope, double phase, double period,
                              double fps) {
    std::vector<double> out;
    const auto size = static_cast<double>(envelope.size());
    if (!(period > 0) || size < 2) return out;
    const auto reach = std::max<std::int64_t>(1, static_cast<std::int64_t>(0.02 * fps));
    const auto count = static_cast<std::int64_t>((size - 1 - phase) / period);
    const auto last = static_cast<std::int64_t>(envelope.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const auto centre =
            static_cast<std::int64_t>(std::llround(phase + static_cast<double>(k) * period));
        const std::int64_t from = std::max<std::int64_t>(0, centre - reach);
        const std::int64_t to = std::min(last, centre + reach + 1);
        double peak = 0;
        for (std::int64_t i = from; i < to; ++i)
            peak = std::max(peak, static_cast<double>(envelope[static_cast<std::size_t>(i)]));
        out.push_back(peak);
    }
    return out;
}

// The natural logarithm of the mean of the even values over that of the odd ones, of as many
// of each.
double evenOverOdd(const std::vector<double>& values) {
    const std::size_t pairs = values.size() / 2;
    if (pairs == 0) return 0;
    double even = 0, odd = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        even += values[2 * k];
        odd += values[2 * k + 1];
    }
    const auto n = static_cast<double>(pairs);
    return std::log(std::max(even / n, 1e-9) / std::max(odd / n, 1e-9));
}

// The smoothed bands a level's accents are read from: up to 150 Hz, and above 2 kHz.
struct Accents {
    std::vector<float> low, high;
    bool heard() const { return !low.empty() && !high.empty(); }
};

// `smoothed` is the envelope's, taken for the whole band's when the two are the same.
Accents accentsOf(const Bands& bands, double fps, std::span<const float> envelope,
                  const std::vector<float>& smoothed) {
    if (bands.low.empty() || bands.lowMid.empty() || bands.full.empty()) return {};
    const bool fullIsEnvelope =
        bands.full.data() == envelope.data() ||
        std::equal(bands.full.begin(), bands.full.end(), envelope.begin(), envelope.end());
    Accents out{TempoDetector::smooth(bands.low, fps),
                fullIsEnvelope ? smoothed : TempoDetector::smooth(bands.full, fps)};
    const auto lowMid = TempoDetector::smooth(bands.lowMid, fps);
    for (std::size_t i = 0; i < out.high.size(); ++i)
        out.high[i] = std::max(0.0f, out.high[i] - (i < lowMid.size() ? lowMid[i] : 0.0f));
    return out;
}

// Pulse::backbeat of the level whose beats the smoothed envelope's best pulse near it found.
double backbeatOf(const TempoDetector::Pulse& beat, const Accents& accents, double fps) {
    if (!(beat.strength > 0)) return 0;
    const double period = 60 * fps / beat.bpm;
    const double low = evenOverOdd(beatPeaks(accents.low, beat.phase, period, fps));
    const double high = evenOverOdd(beatPeaks(accents.high, beat.phase, period, fps));
    return low * high < 0 ? std::min(std::fabs(low), std::fabs(high)) : 0;
}

// Pulse::bass of the level whose tempo and beats the smoothed envelope's best pulse near it
// found, read at that tempo and its half.
double bassOf(const Accents& accents, double fps, const TempoDetector::Pulse& beat) {
    if (!(beat.strength > 0)) return 0;
    const auto n = static_cast<std::int64_t>(accents.low.size());
    const double at = TempoDetector::combScore(accents.low, 0, n, beat.bpm, fps, 1);
    return at > 0 ? TempoDetector::combScore(accents.low, 0, n, beat.bpm / 2, fps, 1) / at : 0;
}

}  // namespace

Evidence measure(std::span<const float> envelope, double fps, double bpm,
                 std::span<const ChromaFrame> chroma, double chromaFPS, const Bands& bands) {
    Evidence out;
    const auto smoothed = TempoDetector::smooth(envelope, fps);
    const bool harmony = !chroma.empty() && chromaFPS > 0;
    const auto changes = harmony ? chordChanges(chroma, chromaFPS) : std::vector<double>();
    const Accents accents = accentsOf(bands, fps, envelope, smoothed);
    for (double f : multiples) {
        const double c = bpm * f;
        if (c < 30 || c > 330) continue;
        const auto beat = TempoDetector::bestPulse(smoothed, fps, c);
        out.pulses.push_back({c, beat.strength, TempoDetector::betweenBeats(smoothed, fps, c),
                              harmony ? combOver(changes, 4 * 60 * chromaFPS / c) : 0,
                              accents.heard() ? backbeatOf(beat, accents, fps) : 0,
                              accents.heard() ? bassOf(accents, fps, beat) : 0});
    }
    const auto moving = TempoDetector::windowTempos(envelope, fps);
    out.holds = !moving || !moving->moves();
    return out;
}

double choose(const Evidence& evidence, double found, std::int64_t beatsPerBar,
              std::int64_t beatUnit, std::optional<double> expected) {
    const bool threes = beatsPerBar % 3 == 0;
    const double centre = expected ? *expected : beatUnit >= 8 ? 190.0 : 125.0;
    double best = likeliest(evidence, found, threes, centre);
    // A tempo that moves passes through the expected one rather than being counted at it.
    if (expected)
        return std::fabs(best / *expected - 1) <= 0.08 || !evidence.holds
                   ? best
                   : nearExpected(evidence, found, *expected).value_or(best);
    if (beatUnit != 4 || threes) return best;
    ProbeAccess::clear();
    while (halves(evidence, best))
        best /= 2;
    if (backbeatBelow(evidence, best))
        best /= 2;
    else if (doubles(evidence, best))
        best *= 2;
    return best;
}

Pulse Pulse::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return {r.require<double>("bpm"),      r.require<double>("strength"),
            r.require<double>("between"),  r.require<double>("chords"),
            r.require<double>("backbeat"), r.require<double>("bass")};
}

JSONValue Pulse::toJSON() const {
    RecordWriter w;
    w.set("bpm", bpm);
    w.set("strength", strength);
    w.set("between", between);
    w.set("chords", chords);
    w.set("backbeat", backbeat);
    w.set("bass", bass);
    return std::move(w).finish();
}

Evidence Evidence::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return {r.require<std::vector<Pulse>>("pulses"), r.require<bool>("holds")};
}

JSONValue Evidence::toJSON() const {
    RecordWriter w;
    w.set("pulses", pulses);
    w.set("holds", holds);
    return std::move(w).finish();
}

}  // namespace cadrillo::TempoLevel
