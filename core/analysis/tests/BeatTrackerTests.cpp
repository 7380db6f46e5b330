#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/analysis/BeatScore.h"
#include "core/analysis/BeatTracker.h"
#include "core/analysis/TempoDetector.h"
#include "core/analysis/TempoLevel.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"

using namespace cadrillo;

namespace {

constexpr double fps = 200;

std::vector<Seconds> every(double first, double step, int count) {
    std::vector<Seconds> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(first + step * i);
    return out;
}

// Strong onsets on the beats, weaker ones on the off-beats, from `start` to `end` s.
std::vector<float> groove(double seconds, double bpm, double start, double end) {
    std::vector<float> e(static_cast<std::size_t>(seconds * fps), 0.0f);
    const double period = 60 / bpm;
    for (double t = start; t < end; t += period) {
        e[static_cast<std::size_t>(std::llround(t * fps))] = 1.0f;
        auto off = static_cast<std::size_t>(std::llround((t + period / 2) * fps));
        if (off < e.size()) e[off] = 0.3f;
    }
    return e;
}

void expectTimes(const std::vector<Seconds>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i].value(), expected[i], 1e-9) << i;
}

}  // namespace

TEST(BeatTracker, TracksTheBeatsOfAGrooveWithinItsMusic) {
    auto e = groove(40, 120, 2, 38);
    auto result =
        BeatTracker::track(e, std::nullopt, 4, 4, Seconds(0), Seconds(0), true, fps, 1000);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->bpm, 120, 0.5);
    EXPECT_NEAR(result->musicStart.value(), 2, 1e-9);
    // Beats on the strong onsets, none more than half a beat outside the music (its last
    // onset is the off-beat at 37.75 s).
    EXPECT_NEAR(result->times.front().value(), 2, 0.02);
    EXPECT_GE(result->times.back().value(), 37.49);
    EXPECT_LE(result->times.back().value(), 38.0);
    for (Seconds t : result->times) {
        double phase = std::fmod(t.value() - 2, 0.5);
        EXPECT_LT(std::min(phase, 0.5 - phase), 0.011) << t;
    }
}

// The music starts 0.6 s into the take, less than a beat: its first onset is the first
// beat, not one a whole beat after the silence before it.
TEST(BeatTracker, TheFirstBeatFallsOnTheMusicsFirstOnset) {
    std::vector<float> e(static_cast<std::size_t>(40 * fps), 0.0f);
    const double period = 60.0 / 78;
    for (double t = 0.6; t < 38; t += period)
        for (const auto& [at, strength] : {std::pair(0.0, 1.0f), std::pair(0.25, 0.2f),
                                           std::pair(0.5, 0.3f), std::pair(0.75, 0.2f)})
            e[static_cast<std::size_t>(std::llround((t + at * period) * fps))] = strength;
    const auto result =
        BeatTracker::track(e, std::nullopt, 4, 4, Seconds(0), Seconds(0), true, fps, 1000);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->bpm, 78, 0.5);
    EXPECT_NEAR(result->times[0].value(), 0.6, 0.01);
    EXPECT_NEAR(result->times[1].value(), 0.6 + period, 0.01);
}

TEST(BeatTracker, AHintPullsTheTempoToItsMultiple) {
    auto e = groove(40, 120, 0.5, 39.5);
    auto doubled =
        BeatTracker::track(e, MeterBPM(240), 4, 4, Seconds(0), Seconds(0), true, fps, 1000);
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(doubled->bpm, 240, 1);
    auto halved =
        BeatTracker::track(e, MeterBPM(60), 4, 4, Seconds(0), Seconds(0), true, fps, 1000);
    ASSERT_TRUE(halved);
    EXPECT_NEAR(halved->bpm, 60, 0.5);
}

// A pulse with accents every `group` notes: which level is the beat depends on the meter.
std::vector<float> accented(double eighthBPM, int group) {
    std::vector<float> e(static_cast<std::size_t>(40 * fps), 0.0f);
    const double period = 60 / eighthBPM;
    int n = 0;
    for (double t = 0.5; t < 39.5; t += period, ++n)
        e[static_cast<std::size_t>(std::llround(t * fps))] = n % group == 0 ? 1.0f : 0.5f;
    return e;
}

TEST(BeatTracker, TheMeterChoosesTheLevelOfTheBeat) {
    struct Case {
        double eighths;
        int group;
        std::int64_t beats, unit;
        double found;  // a level of the pulse, as an autocorrelation might find it
        std::optional<double> expected;
        double level;
    };
    const std::vector<Case> cases{
        {240, 2, 4, 4, 240, std::nullopt, 120},  // quarters in 4/4
        {240, 2, 4, 4, 60, std::nullopt, 120},
        {180, 3, 6, 8, 60, std::nullopt, 180},  // dotted quarters found, eighths counted
        {180, 3, 6, 8, 90, std::nullopt, 180},
        {140, 3, 3, 4, 70, std::nullopt, 140},  // a waltz found at every other beat
        {240, 2, 4, 4, 120, 240.0, 240},        // a song counted in eighths
        {120, 2, 4, 4, 120, std::nullopt, 60},  // eighths of a slow song, nothing between
        {120, 2, 4, 4, 240, std::nullopt, 60},
    };
    for (const auto& c : cases) {
        const auto e = accented(c.eighths, c.group);
        EXPECT_NEAR(BeatTracker::meterLevel(e, fps, c.found, c.beats, c.unit, c.expected), c.level,
                    1e-9)
            << c.eighths << " " << c.group << " " << c.found;
    }
    // Without a hint the tracker counts the meter's beats.
    auto sixEight = BeatTracker::track(accented(180, 3), std::nullopt, 6, 8, Seconds(0), Seconds(0),
                                       true, fps, 1000);
    ASSERT_TRUE(sixEight);
    EXPECT_NEAR(sixEight->bpm, 180, 1);
}

// A bar of 4/4 repeated for 40 s: onsets of the given strengths at beats into the bar.
std::vector<float> bars(double bpm, const std::vector<std::pair<double, float>>& pattern) {
    std::vector<float> e(static_cast<std::size_t>(40 * fps), 0.0f);
    const double beat = 60 / bpm;
    for (double bar = 0.5; bar + 4 * beat < 39.5; bar += 4 * beat)
        for (const auto& [at, strength] : pattern) {
            float& v = e[static_cast<std::size_t>(std::llround((bar + at * beat) * fps))];
            v = std::max(v, strength);
        }
    return e;
}

// Kick on one and three, snare on two and four, hats on the eighths, in one envelope.
const std::vector<std::pair<double, float>> rock{{0, 1.0f},   {1, 0.95f},  {2, 1.0f},
                                                 {3, 0.95f},  {0.5, 0.4f}, {1.5, 0.4f},
                                                 {2.5, 0.4f}, {3.5, 0.4f}};

// A hit of a bar: a kick or a bass sounds in every band of the take, a snare, a hi-hat or a
// chord above 2 kHz only.
struct Hit {
    double at;
    float strength;
    bool low = false;
};

// A bar of 4/4 repeated for 40 s as the onset envelopes of a take: the whole spectrum's, and
// the one up to 150 Hz, which here is also the one up to 2 kHz.
struct Envelopes {
    std::vector<float> full, low;
    TempoLevel::Bands bands() const { return {low, low, full}; }
};

// With `pickup` beats, the bar's last beats lead in before the first whole bar.
Envelopes grooveBars(double bpm, const std::vector<Hit>& hits, int pickup = 0) {
    Envelopes out{std::vector<float>(static_cast<std::size_t>(40 * fps), 0.0f),
                  std::vector<float>(static_cast<std::size_t>(40 * fps), 0.0f)};
    const double beat = 60 / bpm;
    const auto put = [&](double at, const Hit& hit) {
        const auto i = static_cast<std::size_t>(std::llround(at * fps));
        out.full[i] = std::max(out.full[i], hit.strength);
        if (hit.low) out.low[i] = std::max(out.low[i], hit.strength);
    };
    const double first = 0.5 + pickup * beat;
    for (const Hit& hit : hits)
        if (hit.at >= 4 - pickup) put(first - (4 - hit.at) * beat, hit);
    for (double bar = first; bar + 4 * beat < 39.5; bar += 4 * beat)
        for (const Hit& hit : hits)
            put(bar + hit.at * beat, hit);
    return out;
}

// Kick on one and three, snare on two and four, hats on the eighths.
const std::vector<Hit> rockHits{{0, 1.0f, true}, {1, 0.95f},  {2, 1.0f, true}, {3, 0.95f},
                                {0.5, 0.4f},     {1.5, 0.4f}, {2.5, 0.4f},     {3.5, 0.4f}};

// A funk groove in sixteenths: the kick on one, on the a of one, the and of three and of four,
// the snare on two and four with ghost notes between, the hi-hat on every sixteenth.
std::vector<Hit> syncopatedFunk() {
    std::vector<Hit> out;
    for (int i = 0; i < 16; ++i)
        out.push_back({i / 4.0, i % 4 == 0 ? 0.5f : i % 2 == 0 ? 0.45f : 0.35f});
    const Hit hits[] = {{0, 1.0f, true},    {0.5, 0.6f},  {0.75, 0.6f, true},
                        {1, 1.0f},          {1.75, 0.5f}, {2.25, 0.5f},
                        {2.5, 0.85f, true}, {3, 1.0f},    {3.5, 0.7f, true}};
    for (const Hit& hit : hits)
        for (Hit& h : out)
            if (h.at == hit.at) h = {hit.at, std::max(h.strength, hit.strength), hit.low};
    return out;
}

// What a quarter-note beat is, without the song's tempo: its backbeat makes a fast rock song
// count its own beats, not the halves the likeliest tempo would give, over an eighth-note bass
// and a kick between its beats too, and after a pickup; a half-time groove keeps the level it is
// written in, its snare on three; a slow funk groove whose sixteenths fill its off-beats as loud
// keeps its own, the snare on every other beat of it, and is not counted at its sixteenths'
// eighths; a slow song's eighths, a ballad's empty off-beats and a level heard across three
// halves of a beat give way, and a song of chords on every beat is not counted in halves slower
// than about 56.
TEST(BeatTracker, AQuarterNoteBeatIsCountedAtItsOwnLevel) {
    const std::vector<Hit> chords{{0, 1.0f}, {1, 0.8f},       {2, 0.8f},
                                  {3, 0.8f}, {0, 0.6f, true}, {2, 0.6f, true}};
    const std::vector<Hit> ballad{{0, 1.0f, true}, {1, 0.7f}, {2, 0.7f}, {3, 0.7f}};
    std::vector<Hit> funk{{0, 1.0f, true}, {1, 0.95f}, {2, 1.0f, true}, {3, 0.95f}};
    for (int i = 1; i < 16; ++i)
        if (i % 4 != 0) funk.push_back({i / 4.0, 0.3f});
    // Rock over an eighth-note bass, the kick on the and of two too.
    std::vector<Hit> rockOverBass{
        {0, 1.0f, true}, {1, 0.95f}, {1.5, 0.8f, true}, {2, 1.0f, true}, {3, 0.95f}};
    for (int i = 0; i < 8; ++i) {
        rockOverBass.push_back({i / 2.0, 0.4f});
        rockOverBass.push_back({i / 2.0, 0.5f, true});
    }
    // Rock whose half alternates too: the kick softer on three, the hi-hat opened just after it.
    const std::vector<Hit> rockOpenOnThree{
        {0, 1.0f, true}, {1, 1.0f},   {2, 0.85f, true}, {3, 1.0f},    {0.5, 0.4f},
        {1.5, 0.4f},     {2.5, 0.4f}, {3.5, 0.4f},      {0.02, 0.4f}, {2.02, 0.6f}};
    // Half-time: the kick on one, a softer snare on three, the hi-hat on the eighths, softer on
    // two and four, the bass on one and on the and of three.
    const std::vector<Hit> halfTime{{0, 1.0f, true}, {0.5, 0.4f}, {1, 0.3f},
                                    {1.5, 0.4f},     {2, 0.7f},   {2.5, 0.4f},
                                    {3, 0.3f},       {3.5, 0.4f}, {2.5, 0.5f, true}};
    // Half-time with its time kept on the floor tom: the kick on one, the snare on three, the
    // floor tom and the bass on the eighths.
    std::vector<Hit> halfTimeOnToms{{0, 0.75f, true}, {2, 0.75f}, {2.02, 0.6f, true}};
    for (int i = 1; i < 8; ++i)
        if (i != 4) halfTimeOnToms.push_back({i / 2.0, 0.6f, true});
    struct Case {
        const char* what;
        double bpm;
        std::vector<Hit> hits;
        double found;
        double level;
        int pickup = 0;
    };
    const std::vector<Case> cases{
        {"rock at 184", 184, rockHits, 92, 184},
        {"rock at 200", 200, rockHits, 100, 200},
        {"rock at 168 heard across a beat and a half", 168, rockHits, 112, 168},
        {"rock at 92", 92, rockHits, 92, 92},
        {"rock at 120", 120, rockHits, 120, 120},
        {"funk at 84 in sixteenths", 84, funk, 84, 84},
        {"syncopated funk at 80", 80, syncopatedFunk(), 80, 80},
        {"syncopated funk at 88", 88, syncopatedFunk(), 88, 88},
        {"syncopated funk at 100", 100, syncopatedFunk(), 100, 100},
        {"syncopated funk at 78 found at 156", 78, syncopatedFunk(), 156, 78},
        {"rock at 212", 212, rockHits, 106, 212},
        {"rock at 230", 230, rockHits, 115, 230},
        {"rock at 172", 172, rockHits, 86, 172},
        {"rock at 186", 186, rockHits, 93, 186},
        {"rock at 220", 220, rockHits, 110, 220},
        {"rock at 172 over an eighth-note bass", 172, rockOverBass, 86, 172},
        {"rock at 186 over an eighth-note bass", 186, rockOverBass, 93, 186},
        {"rock at 200 over an eighth-note bass", 200, rockOverBass, 100, 200},
        {"rock at 220 over an eighth-note bass", 220, rockOverBass, 110, 220},
        {"rock at 146 after a pickup of two beats", 146, rockHits, 73, 146, 2},
        {"rock at 172, its half alternating too", 172, rockOpenOnThree, 86, 172},
        {"rock at 200, its half alternating too", 200, rockOpenOnThree, 100, 200},
        {"rock at 220, its half alternating too", 220, rockOpenOnThree, 110, 220},
        {"half-time at 140", 140, halfTime, 70, 140},
        {"half-time at 140, its time on the floor tom", 140, halfTimeOnToms, 70, 140},
        {"half-time at 147, its time on the floor tom", 147, halfTimeOnToms, 73.5, 147},
        {"half-time at 150, its time on the floor tom", 150, halfTimeOnToms, 75, 150},
        {"slow rock at 60", 60, rockHits, 120, 60},
        {"a ballad at 60, nothing between its beats", 60, ballad, 120, 60},
        {"chords on every beat at 90", 90, chords, 90, 90},
        {"chords on every beat at 110", 110, chords, 110, 110},
    };
    for (const auto& c : cases) {
        const auto take = grooveBars(c.bpm, c.hits, c.pickup);
        EXPECT_NEAR(BeatTracker::meterLevel(take.full, fps, c.found, 4, 4, std::nullopt, {}, 0,
                                            take.bands()),
                    c.level, 0.01 * c.level)
            << c.what;
    }
}

// Chroma frames at `chromaFPS` for 40 s: E minor, C, G and D in turn, each `seconds` long.
std::vector<ChromaFrame> chordsEvery(double seconds, double chromaFPS) {
    constexpr int triads[4][3] = {{4, 7, 11}, {0, 4, 7}, {7, 11, 2}, {2, 6, 9}};
    std::vector<ChromaFrame> out(static_cast<std::size_t>(40 * chromaFPS));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto chord = static_cast<std::size_t>(static_cast<double>(k) / chromaFPS / seconds);
        for (int pitch : triads[chord % 4])
            out[k][static_cast<std::size_t>(pitch)] = 1.0f / 3;
    }
    return out;
}

// Chords struck on every beat, the root on one and three, pulse as a slow song's eighths do:
// where the harmony moves every four of their beats they are counted at their own level, where
// it moves every eight, or is not heard, at their half.
TEST(BeatTracker, HowTheHarmonyMovesTellsChordsOnEveryBeatFromASlowSongsEighths) {
    const std::vector<std::pair<double, float>> chords{{0, 1.0f}, {1, 0.8f}, {2, 0.95f}, {3, 0.8f}};
    constexpr double chromaFPS = 21.5;
    struct Case {
        const char* what;
        double bpm;
        double chordBeats;  // of bpm, 0 without harmony
        double level;
    };
    const std::vector<Case> cases{
        {"at 118, a chord every four beats", 118, 4, 118},
        {"at 124, a chord every four beats", 124, 4, 124},
        {"at 118, a chord every eight beats", 118, 8, 59},
        {"at 132, a chord every eight beats", 132, 8, 66},
        {"at 118, no harmony heard", 118, 0, 59},
    };
    for (const auto& c : cases) {
        const auto e = bars(c.bpm, chords);
        const auto chroma = c.chordBeats > 0 ? chordsEvery(c.chordBeats * 60 / c.bpm, chromaFPS)
                                             : std::vector<ChromaFrame>();
        const double level =
            BeatTracker::meterLevel(e, fps, c.bpm, 4, 4, std::nullopt, chroma, chromaFPS);
        EXPECT_NEAR(level, c.level, 0.01 * c.level) << c.what;
        // The take row, which keeps only the measure, counts the same level.
        TempoEstimate estimate;
        estimate.bpm = MeterTempo(c.bpm);
        estimate.levels = TempoLevel::measure(e, fps, c.bpm, chroma, chromaFPS);
        SongMeta song;
        song.timeSignature = {4, 4};
        const Take take(UUID::random(), "take.wav", "Take", Date());
        const auto row = shownTempo(estimate, take, song);
        ASSERT_TRUE(row.bpm) << c.what;
        EXPECT_DOUBLE_EQ(row.bpm->value(), level) << c.what;
    }
}

// Before a take has beats its row shows the tempo at the level the beat search will count
// from the same found tempo, in the take's meter: without the song's tempo or off it; on it,
// folded onto it.
TEST(BeatTracker, TheTakeRowCountsTheLevelTheBeatSearchWill) {
    const std::vector<std::pair<double, float>> ballad{{0, 1.0f}, {1, 0.7f}, {2, 0.7f}, {3, 0.7f}};
    struct Case {
        const char* what;
        std::vector<float> envelope;
        double found;
        TimeSignature meter;
        std::optional<MeterBPM> songBPM;
        double row;
    };
    const std::vector<Case> cases{
        {"rock at 184", bars(184, rock), 92, {4, 4}, std::nullopt, 184},
        {"rock at 184 in a song said to be at 150",
         bars(184, rock),
         92,
         {4, 4},
         MeterBPM(150),
         184},
        {"rock at 184 in a song at 92", bars(184, rock), 92, {4, 4}, MeterBPM(92), 92},
        {"a ballad at 60", bars(60, ballad), 120, {4, 4}, std::nullopt, 60},
        {"eighths at 180 in 6/8", accented(180, 3), 60, {6, 8}, std::nullopt, 180},
        // Found across a beat and a half, as a syncopated groove may be: the level chosen,
        // a third off every fold of the found tempo, is the one shown.
        {"rock at 168 found at 112", bars(168, rock), 112, {4, 4}, std::nullopt, 168},
        {"rock at 168 found at 112 in a song at 84",
         bars(168, rock),
         112,
         {4, 4},
         MeterBPM(84),
         84},
    };
    for (const auto& c : cases) {
        TempoEstimate estimate;
        estimate.bpm = MeterTempo(c.found);
        estimate.confidence = 0.5;
        estimate.levels = TempoLevel::measure(c.envelope, fps, c.found);
        SongMeta song;
        song.bpm = c.songBPM;
        song.timeSignature = c.meter;
        const Take take(UUID::random(), "take.wav", "Take", Date());
        const auto row = shownTempo(estimate, take, song);
        ASSERT_TRUE(row.bpm) << c.what;
        EXPECT_NEAR(row.bpm->value(), c.row, 0.01 * c.row) << c.what;
        if (!c.songBPM || c.songBPM == MeterBPM(150)) {
            const std::optional<double> expected =
                c.songBPM ? std::optional(static_cast<double>(c.songBPM->value())) : std::nullopt;
            EXPECT_DOUBLE_EQ(row.bpm->value(),
                             BeatTracker::meterLevel(c.envelope, fps, c.found, c.meter.beats,
                                                     c.meter.unit, expected))
                << c.what;
        }
        // Without the levels the row shows the tempo as found.
        estimate.levels.reset();
        if (!c.songBPM) {
            EXPECT_EQ(shownTempo(estimate, take, song).bpm, MeterTempo(c.found)) << c.what;
        }
    }
}

// Beats from 90 to 140 BPM over 70 s, found with and without the tempo they start at: from
// the first onset to the last, nearly every one on an onset.
TEST(BeatTracker, FollowsATempoThatRunsOnWithOrWithoutWhereItStarts) {
    std::vector<float> e(static_cast<std::size_t>(70 * fps), 0.0f);
    std::vector<Seconds> truth;
    for (double t = 0.5; t < 69.5; t += 60 / (90 + 50 * t / 70)) {
        const auto i = static_cast<std::size_t>(std::llround(t * fps));
        e[i] = 1.0f;
        e[i + 1] = 0.5f;
        truth.emplace_back(t);
    }
    for (const auto hint : {std::optional<MeterBPM>(), std::optional(MeterBPM(90))}) {
        const auto result =
            BeatTracker::track(e, hint, 4, 4, truth.front(), truth.back(), false, fps, 1000);
        ASSERT_TRUE(result) << hint.value_or(MeterBPM(0));
        // Within a beat of either end.
        EXPECT_NEAR(result->times.front().value(), truth.front().value(), 60.0 / 90);
        EXPECT_NEAR(result->times.back().value(), truth.back().value(), 60.0 / 140);
        EXPECT_GE(BeatScore::score(result->times, truth, Seconds(0.02)), 0.97)
            << hint.value_or(MeterBPM(0));
    }
}

TEST(BeatTracker, SilenceShortMusicAndWeakBeatsGiveNoBeats) {
    EXPECT_FALSE(BeatTracker::track(std::vector<float>(8000, 0.0f), MeterBPM(120), 4, 4, Seconds(0),
                                    Seconds(0), true, fps, 1000));
    // Beats kept only within the given span: fewer than 8 there.
    auto e = groove(40, 120, 0.5, 39.5);
    EXPECT_FALSE(
        BeatTracker::track(e, std::nullopt, 4, 4, Seconds(10), Seconds(12), false, fps, 1000));
}

TEST(BeatTracker, MusicSpanAndPeakLevel) {
    std::vector<float> e(1000, 1.0f);
    std::fill(e.begin(), e.begin() + 100, 0.0f);
    EXPECT_EQ(BeatTracker::peakLevel(e), 1.0f);
    EXPECT_EQ(BeatTracker::musicStart(e, fps), Seconds(0.5));
    EXPECT_EQ(BeatTracker::musicEnd(e, fps), Seconds(999 / fps));
    EXPECT_EQ(BeatTracker::peakLevel({}), 0.0f);
    std::vector<float> ramp(200);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    EXPECT_EQ(BeatTracker::peakLevel(ramp), 198.0f);  // element trunc(200 x 0.99)
}

TEST(BeatTracker, HintFactors) {
    struct Case {
        std::optional<MeterBPM> hint;
        std::int64_t beats, unit;
        double bpm, factor;
    };
    for (const auto& c : std::vector<Case>{{MeterBPM(120), 4, 4, 61, 2},
                                           {MeterBPM(120), 4, 4, 90, 1},
                                           {MeterBPM(120), 6, 8, 40, 3},
                                           {MeterBPM(120), 3, 8, 40, 1},    // not compound: 3 beats
                                           {MeterBPM(118), 3, 4, 79, 1.5},  // the dotted level
                                           {MeterBPM(118), 4, 4, 79, 1},
                                           {MeterBPM(60), 4, 4, 118, 0.5},
                                           {MeterBPM(0), 4, 4, 61, 1},
                                           {std::nullopt, 4, 4, 61, 1},
                                           {MeterBPM(120), 4, 4, 0, 1}})
        EXPECT_EQ(BeatTracker::hintFactor(c.hint, c.beats, c.unit, c.bpm), c.factor)
            << c.hint.value_or(MeterBPM(-1)) << " " << c.bpm;
}

TEST(BeatTracker, OffBeatCorrectionMovesToTheStrongerMidpoints) {
    // Strong onsets at 0.25 + k/2, beats found at k/2.
    std::vector<float> e(2000, 0.0f);
    for (int k = 0; k < 18; ++k)
        e[static_cast<std::size_t>(std::llround((0.25 + k * 0.5) * fps))] = 1.0f;
    auto offBeats = every(0, 0.5, 9);
    auto corrected = BeatTracker::correctOffbeat(offBeats, e, fps);
    ASSERT_EQ(corrected.size(), 8u);
    EXPECT_NEAR(corrected[0].value(), 0.25, 1e-12);
    auto seven = every(0, 0.5, 7);
    EXPECT_EQ(BeatTracker::correctOffbeat(seven, e, fps), seven);
    auto onBeats = every(0.25, 0.5, 9);
    EXPECT_EQ(BeatTracker::correctOffbeat(onBeats, e, fps), onBeats);
}

TEST(BeatTracker, StartPhaseCorrection) {
    auto beats = every(1.0, 0.5, 10);
    // Music starting half-way between two beats: the beats move by half a beat.
    expectTimes(BeatTracker::correctStartPhase(beats, Seconds(2.25)),
                {0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75, 4.25, 4.75, 5.25});
    // On a beat, or near enough: unchanged.
    EXPECT_EQ(BeatTracker::correctStartPhase(beats, Seconds(2.1)), beats);
    EXPECT_EQ(BeatTracker::correctStartPhase(every(1.0, 0.5, 7), Seconds(2.25)),
              every(1.0, 0.5, 7));
    // No beat before the half-beat in front of the first at 0.2: only midpoints.
    auto early = every(0.2, 0.5, 9);
    EXPECT_EQ(BeatTracker::correctStartPhase(early, Seconds(0.45)).size(), 8u);
}

TEST(BeatTracker, ExtendToStartAddsBeatsBackToTheMusic) {
    expectTimes(BeatTracker::extendToStart(every(0.98, 0.5, 3), Seconds(0)),
                {0, 0.48, 0.98, 1.48, 1.98});
    expectTimes(BeatTracker::extendToStart(every(1.0, 0.5, 3), Seconds(0.2)), {0.5, 1.0, 1.5, 2.0});
    EXPECT_EQ(BeatTracker::extendToStart(every(1.0, 0.5, 1), Seconds(0)), every(1.0, 0.5, 1));
}

TEST(BeatTracker, PeakMeanAndSecondSources) {
    std::vector<float> e(100, 0.0f);
    e[21] = 2.0f;  // within 4 frames (20 ms) of 0.1 s
    EXPECT_EQ(BeatTracker::peakMean(every(0.1, 0.2, 2), e, fps), 1.0f);
    EXPECT_TRUE(std::isnan(BeatTracker::peakMean({}, e, fps)));
    EXPECT_TRUE(BeatTracker::secondSourceUsable(0.2, 1));
    EXPECT_FALSE(BeatTracker::secondSourceUsable(0.199, 1));
    EXPECT_FALSE(BeatTracker::secondSourceUsable(0.5, 0));
}
