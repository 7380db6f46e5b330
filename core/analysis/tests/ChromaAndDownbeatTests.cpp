#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/DownbeatFinder.h"

using namespace cadrillo;

namespace {

std::vector<float> tone(double frequency, double rate, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
    return out;
}

std::vector<Seconds> every(double first, double step, int count) {
    std::vector<Seconds> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(first + step * i);
    return out;
}

}  // namespace

TEST(ChromaBuilder, FramesEveryHopOnceAWindowIsFull) {
    ChromaBuilder b(44100);
    b.feed(std::vector<float>(4095, 0.1f));
    EXPECT_EQ(b.frames().size(), 0u);
    b.feed(std::vector<float>(1, 0.1f));
    EXPECT_EQ(b.frames().size(), 1u);
    b.feed(std::vector<float>(2048, 0.1f));
    EXPECT_EQ(b.frames().size(), 2u);
    EXPECT_NEAR(b.framesPerSecond(), 44100.0 / 2048, 1e-12);

    auto samples = tone(330, 44100, 10000);
    ChromaBuilder whole(44100), pieces(44100);
    whole.feed(samples);
    EXPECT_EQ(whole.frames().size(), 3u);
    for (std::size_t at = 0; at < samples.size(); at += 777)
        pieces.feed(std::span<const float>(samples).subspan(
            at, std::min<std::size_t>(777, samples.size() - at)));
    EXPECT_EQ(whole.frames(), pieces.frames());
}

TEST(ChromaBuilder, BinsMapToPitchClassesBetween55And5000Hz) {
    ChromaBuilder b(44100);
    const auto& map = b.pitchClasses();
    EXPECT_EQ(map[1], -1);
    EXPECT_EQ(map[5], -1);
    EXPECT_EQ(map[6], 0);
    EXPECT_NE(map[464], -1);
    EXPECT_EQ(map[465], -1);
    EXPECT_EQ(map[2047], -1);
}

TEST(ChromaBuilder, SilenceIsZeroAndATonePointsAtItsClass) {
    ChromaBuilder silent(44100);
    silent.feed(std::vector<float>(8192, 0.0f));
    for (const auto& frame : silent.frames())
        EXPECT_EQ(frame, ChromaFrame{});

    ChromaBuilder a(44100);
    a.feed(tone(440, 44100, 16384));
    for (const auto& frame : a.frames()) {
        EXPECT_EQ(std::max_element(frame.begin(), frame.end()) - frame.begin(), 9);
        float sum = 0;
        for (float v : frame)
            sum += v;
        EXPECT_NEAR(sum, 1, 1e-5);
    }
}

TEST(DownbeatFinder, EmptyAndSingleBeats) {
    DownbeatFinder::Evidence evidence;
    EXPECT_EQ(DownbeatFinder::find({}, 4, evidence, {}, Seconds(0)), (DownbeatFinder::Found{0, 0}));
    EXPECT_EQ(DownbeatFinder::find(every(1, 0.5, 1), 4, evidence, {}, Seconds(0)).index, 0);
}

TEST(DownbeatFinder, ChordChangesChooseThePhase) {
    DownbeatFinder::Evidence evidence;
    for (int bar = 0; bar < 5; ++bar)
        evidence.chordChanges.emplace_back(1.0 + 2.0 * bar);
    auto found = DownbeatFinder::find(every(0, 0.5, 20), 4, evidence, {}, Seconds(0));
    EXPECT_EQ(found.index, 2);
    EXPECT_EQ(found.confidence, 1);
    // A change 0.06 s before a beat does not count for it; 0.2 s after it does.
    DownbeatFinder::Evidence early;
    for (int bar = 0; bar < 5; ++bar)
        early.chordChanges.emplace_back(1.44 + 2.0 * bar);
    EXPECT_EQ(DownbeatFinder::find(every(0, 0.5, 20), 4, early, {}, Seconds(0)),
              (DownbeatFinder::Found{0, 0}));
    DownbeatFinder::Evidence late;
    for (int bar = 0; bar < 5; ++bar)
        late.chordChanges.emplace_back(1.2 + 2.0 * bar);
    EXPECT_EQ(DownbeatFinder::find(every(0, 0.5, 20), 4, late, {}, Seconds(0)).index, 2);
}

TEST(DownbeatFinder, StartBeatBonusAndTies) {
    // Beats every 0.5 s from 0, music starting at 1.1 s: the start beat is index 2.
    DownbeatFinder::Evidence none;
    auto beats = every(0, 0.5, 16);
    EXPECT_EQ(DownbeatFinder::find(beats, 4, none, {}, Seconds(1.1)),
              (DownbeatFinder::Found{2, 0}));
    // Bass starts on every beat: all phases tie, the lowest phase wins unless the start
    // bonus lifts the start beat's phase.
    DownbeatFinder::Evidence even;
    even.bassStarts = beats;
    EXPECT_EQ(DownbeatFinder::find(beats, 4, even, {}, Seconds(1.1)).index, 4);
    DownbeatFinder::Weights withStart;
    withStart.start = 1;
    EXPECT_EQ(DownbeatFinder::find(beats, 4, even, withStart, Seconds(1.1)).index, 2);
    // Beats before the start beat take no part.
    DownbeatFinder::Evidence kicks;
    kicks.lowFPS = 100;
    kicks.lowOnsets.assign(800, 0.0f);
    kicks.lowOnsets[50] = 9;   // beat 1, before the start
    kicks.lowOnsets[250] = 1;  // beat 5
    EXPECT_EQ(DownbeatFinder::find(beats, 4, kicks, {}, Seconds(1.1)).index, 5);
}

// Drums in bars of four beats every 0.5 s from 0, as onsets up to 150 Hz (the kick) and above
// 2 kHz (the snare, hi-hats, a skank), each hit at a beat into the bar.
DownbeatFinder::Evidence drums(const std::vector<std::pair<int, float>>& kicks,
                               const std::vector<std::pair<int, float>>& above) {
    DownbeatFinder::Evidence out;
    out.lowFPS = 100;
    out.lowOnsets.assign(1700, 0.0f);
    out.highOnsets.assign(1700, 0.0f);
    for (int bar = 0; bar < 8; ++bar) {
        for (const auto& [beat, v] : kicks)
            out.lowOnsets[static_cast<std::size_t>(200 * bar + 50 * beat)] = v;
        for (const auto& [beat, v] : above)
            out.highOnsets[static_cast<std::size_t>(200 * bar + 50 * beat)] = v;
    }
    return out;
}

// The beat of a bar of four that alone carries the snare is its third: a one-drop's kick and
// side stick on three, a steppers' side stick over a kick on every beat and a half-time snare
// leave bar one two beats before it; a backbeat on two and four, a skank as loud on two and
// four, or one beat only a little louder than the others (a piano's accent) tell nothing. That
// cue adds to the kick's rather than replacing it: a lone accent on one or on four, twice as loud
// as the other beats above 2 kHz, leaves bar one on the kick, and so does an accent on one over a
// kick on one and three, while a half-time snare over a softer kick on three keeps its drop.
TEST(DownbeatFinder, ABeatThatAloneCarriesTheSnareIsTheBarsThird) {
    const auto beats = every(0, 0.5, 32);
    struct Case {
        const char* what;
        DownbeatFinder::Evidence evidence;
        std::int64_t barOne;
    };
    const std::vector<Case> cases{
        {"one-drop", drums({{2, 1.0f}}, {{2, 1.0f}, {1, 0.4f}, {3, 0.4f}}), 0},
        {"steppers", drums({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{2, 1.0f}, {1, 0.4f}, {3, 0.4f}}), 0},
        {"half-time", drums({{0, 1.0f}}, {{2, 1.0f}, {0, 0.3f}, {1, 0.3f}, {3, 0.3f}}), 0},
        {"rock", drums({{1, 1.0f}, {3, 1.0f}}, {{0, 1.0f}, {2, 1.0f}}), 1},
        {"a kick on three under a skank on two and four",
         drums({{2, 1.0f}}, {{1, 1.0f}, {3, 1.0f}}), 2},
        {"an accent a little louder", drums({{3, 1.0f}}, {{1, 1.5f}, {0, 1}, {2, 1}, {3, 1}}), 3},
        {"a lone accent on one", drums({{0, 1.0f}}, {{0, 2.0f}, {1, 1}, {2, 1}, {3, 1}}), 0},
        {"a lone accent on four", drums({{0, 1.0f}}, {{3, 2.0f}, {0, 1}, {1, 1}, {2, 1}}), 0},
        {"a lone accent on one over a kick on one and three",
         drums({{0, 1.0f}, {2, 1.0f}}, {{0, 2.0f}, {1, 1}, {2, 1}, {3, 1}}), 0},
        {"a lone accent on one over a kick on one and a little softer one on three",
         drums({{0, 1.0f}, {2, 0.95f}}, {{0, 2.0f}, {1, 1}, {2, 1}, {3, 1}}), 0},
        {"a one-drop whose bass sounds on one, softer than its kick on three",
         drums({{0, 0.6f}, {2, 1.0f}}, {{2, 1.0f}, {1, 0.4f}, {3, 0.4f}}), 0},
        {"a half-time snare on three over a kick on one and a softer one on three",
         drums({{0, 1.0f}, {2, 0.8f}}, {{2, 1.0f}, {0, 0.3f}, {1, 0.3f}, {3, 0.3f}}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownbeatFinder::find(beats, 4, c.evidence, {}, Seconds(0)).index, c.barOne)
            << c.what;

    struct Phases {
        std::vector<double> values;
        std::optional<std::size_t> lone;
    };
    for (const auto& p : std::vector<Phases>{{{1, 0.2, 2, 0.2, 1, 0.2, 2, 0.2}, 2},
                                             {{1, 1, 1.6, 1, 1, 1, 1.6, 1}, std::nullopt},
                                             {{0, 0, 1, 0, 0, 0, 1, 0}, 2},
                                             {{0, 0, 0, 0}, std::nullopt},
                                             {{1, 0.5, 0.5}, std::nullopt}})
        EXPECT_EQ(DownbeatFinder::loneSnare(p.values, 0, 4), p.lone);
}

TEST(DownbeatFinder, HarmonyChangesAndChromaSums) {
    std::vector<ChromaFrame> chroma(40);
    for (std::size_t i = 0; i < chroma.size(); ++i)
        chroma[i][i < 20 ? 0 : 7] = 1;
    auto sum = DownbeatFinder::chromaSum(chroma, Seconds(0.5), Seconds(1.5), 10);
    EXPECT_EQ(sum[0], 10.0f);
    EXPECT_EQ(DownbeatFinder::chromaSum(chroma, Seconds(3.9), Seconds(9), 10)[7], 1.0f);
    EXPECT_EQ(DownbeatFinder::chromaSum(chroma, Seconds(5), Seconds(9), 10), ChromaFrame{});
    EXPECT_EQ(DownbeatFinder::chromaSum(chroma, Seconds(-3), Seconds(0.1), 10)[0], 1.0f);
    auto changes = DownbeatFinder::harmonyChanges(every(0, 1, 4), chroma, 10);
    EXPECT_EQ(changes, (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(DownbeatFinder::harmonyChanges(every(0, 1, 2), chroma, 10),
              (std::vector<double>{0, 0}));
    EXPECT_EQ(DownbeatFinder::harmonyChanges(every(0, 1, 4), {}, 10), std::vector<double>(4, 0.0));
}

// A bass walking root, fifth, octave and a half step into the next bar's root under chords
// that change each bar. Its low notes carry most of the chroma and spill into the pitch
// classes beside them, so beat by beat the harmony changes least at the bar line, where the
// half step leads into the root, and most at the fifth before beat three. Over half a bar
// either side the chords tell.
TEST(DownbeatFinder, AWalkingBassLeavesBarOneWhereTheChordsChange) {
    const int roots[] = {0, 9, 5, 7};  // C, A minor, F, G
    const int thirds[] = {4, 0, 9, 11};
    const double fps = 10;
    std::vector<ChromaFrame> chroma;
    auto note = [](ChromaFrame& frame, int pc, float weight) {
        frame[static_cast<std::size_t>((pc + 12) % 12)] += 0.6f * weight;
        frame[static_cast<std::size_t>((pc + 13) % 12)] += 0.2f * weight;
        frame[static_cast<std::size_t>((pc + 11) % 12)] += 0.2f * weight;
    };
    const int bars = 16;
    for (int bar = 0; bar < bars; ++bar) {
        const int root = roots[bar % 4];
        const int walk[] = {root, root + 7, root, roots[(bar + 1) % 4] - 1};
        for (int beat = 0; beat < 4; ++beat) {
            ChromaFrame frame{};
            note(frame, walk[beat], 1.0f);
            for (int tone : {root, thirds[bar % 4], root + 7})
                frame[static_cast<std::size_t>(tone % 12)] += 0.15f;
            for (int i = 0; i < 10; ++i)
                chroma.push_back(frame);
        }
    }
    const auto beats = every(0, 1, 4 * bars);
    const auto oneBeat = DownbeatFinder::harmonyChanges(beats, chroma, fps);
    double atBarLine = 0, atThree = 0;
    for (std::size_t i = 4; i + 4 < beats.size(); i += 4) {
        atBarLine += oneBeat[i];
        atThree += oneBeat[i + 2];
    }
    EXPECT_LT(atBarLine, atThree);

    // Kick and bass alike on every beat say nothing of the bar.
    const DownbeatFinder::Evidence evidence{
        std::vector<float>(400, 1.0f), fps, chroma, fps, {}, {}, {}, {}, {}};
    const auto found =
        DownbeatFinder::find(beats, 4, evidence, DownbeatFinder::Weights{}, Seconds(0));
    EXPECT_EQ(found.index % 4, 0);
}

// The bass's chroma holds the low notes alone and the chords' the notes above 250 Hz,
// whatever plays with them.
TEST(ChromaBuilder, TheBassAndTheChordsHaveChromaOfTheirOwn) {
    const auto low = tone(55 * std::pow(2.0, 3.0 / 12), 44100, 16384);  // C2, 65.4 Hz
    const auto high = tone(440, 44100, 16384);                          // A4
    std::vector<float> both(low.size());
    for (std::size_t i = 0; i < low.size(); ++i)
        both[i] = low[i] + 0.2f * high[i];
    ChromaBuilder lowOnly(44100), highOnly(44100), mixed(44100);
    lowOnly.feed(low);
    highOnly.feed(high);
    mixed.feed(both);
    ASSERT_EQ(mixed.bassFrames().size(), mixed.frames().size());
    ASSERT_EQ(mixed.chordFrames().size(), mixed.frames().size());
    for (std::size_t k = 0; k < mixed.frames().size(); ++k) {
        const auto& bass = mixed.bassFrames()[k];
        const auto& chords = mixed.chordFrames()[k];
        EXPECT_EQ(std::max_element(bass.begin(), bass.end()) - bass.begin(), 0);
        EXPECT_EQ(std::max_element(chords.begin(), chords.end()) - chords.begin(), 9);
        for (std::size_t c = 0; c < 12; ++c) {
            EXPECT_NEAR(bass[c], lowOnly.bassFrames()[k][c], 1e-3) << c;
            EXPECT_NEAR(chords[c], highOnly.chordFrames()[k][c], 1e-3) << c;
        }
    }
}

// A bass walking root, third, fifth and a half step into the next bar's root under chords
// that change each bar, a kick leaning a little on two and four: the bass on the root of the
// chords over the bar it starts tells bar one.
TEST(DownbeatFinder, TheBassOnTheRootOfTheBarsChordsTellsBarOne) {
    const int roots[] = {0, 2, 0, 2};  // C and D major, which share no note
    const int thirds[] = {4, 6, 4, 6};
    const double fps = 10;
    const int bars = 16;
    std::vector<ChromaFrame> bass, chords;
    std::vector<float> low(static_cast<std::size_t>(4 * bars * fps), 0.0f);
    for (int bar = 0; bar < bars; ++bar) {
        const int root = roots[bar % 4];
        const int walk[] = {root, thirds[bar % 4], root + 7, roots[(bar + 1) % 4] - 1};
        for (int beat = 0; beat < 4; ++beat) {
            ChromaFrame note{}, chord{};
            note[static_cast<std::size_t>((walk[beat] + 12) % 12)] = 1;
            for (int tone : {root, thirds[bar % 4], root + 7})
                chord[static_cast<std::size_t>(tone % 12)] = 1;
            for (int i = 0; i < 10; ++i) {
                bass.push_back(note);
                chords.push_back(chord);
            }
            low[static_cast<std::size_t>((4 * bar + beat) * fps)] = beat % 2 == 1 ? 1.05f : 1.0f;
        }
    }
    const auto beats = every(0, 1, 4 * bars);
    DownbeatFinder::Evidence evidence{low, fps, {}, fps, {}, {}, {}, {}, {}};
    EXPECT_EQ(DownbeatFinder::find(beats, 4, evidence, {}, Seconds(0)).index, 1);
    evidence.bassChroma = bass;
    evidence.chordChroma = chords;
    EXPECT_EQ(DownbeatFinder::find(beats, 4, evidence, {}, Seconds(0)).index, 0);
    const auto root = DownbeatFinder::rootOnBeats(beats, bass, chords, fps, 4);
    EXPECT_NEAR(root[4], 1 / std::sqrt(3.0), 1e-6);  // the root, under the bar's triad
    EXPECT_GT(root[4], root[5]);                     // the third, the next chord coming
    EXPECT_GT(root[5], root[6]);
    EXPECT_EQ(root[beats.size() - 4], 0);  // no whole bar after it
    EXPECT_EQ(DownbeatFinder::rootOnBeats(beats, {}, chords, fps, 4),
              std::vector<double>(beats.size(), 0.0));
}
