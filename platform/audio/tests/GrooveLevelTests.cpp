// The take's beat search on renders of the benchmark's grooves, one test each so that ctest
// spreads them: without and with the song's tempo, the beats are counted at the written level
// (or, for a half-time feel, at its half) and bar one falls on the bars; and where a case asks,
// the take row counts the level the search finds, before its map is stored and after. The
// cases once reported wrong, one render of each groove and tempo band of the broadened set that the
// benchmark scores as a whole (bench_beats), and a few of its other written patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/analysis/TakeAnalysis.h"
#include "platform/audio/tests/BenchmarkRendering.h"
#include "platform/audio/tests/GrooveScoring.h"

namespace cadrillo {
namespace {

struct GrooveCase {
    std::string groove;
    std::int64_t bpm;
    std::int64_t render;  // 0...3 for a...d
    bool row = false;     // the take row is checked too
    // A render the search still gets wrong: checked to be wrong, so one that turns right
    // shows as well.
    bool expectedWrong = false;
    std::int64_t pattern = 0;  // another written pattern of the groove (0: its own)
};

void PrintTo(const GrooveCase& c, std::ostream* out) {
    *out << c.groove << " at " << c.bpm << ", render " << static_cast<char>('a' + c.render);
    if (c.pattern > 0) *out << ", pattern " << c.pattern;
}

std::string caseName(const GrooveCase& c) {
    std::string name = c.groove + std::to_string(c.bpm) + static_cast<char>('a' + c.render);
    if (c.pattern > 0) name += "pattern" + std::to_string(c.pattern);
    std::erase(name, '-');
    return name;
}

// Where the take row and the map count the same beats: within about 6 %.
constexpr double sameBeats = 0.085;

// The cases the issue named: rock at 156, 168 and 171 under a guitar louder than its drums and
// at 230, a slow ballad's arpeggios at 66 and 74 with and without soft drums, swing over a
// walking bass at 160 and 176, a band without drums at 112, a piano's chords at 118 and 124, and
// the bar one of a one-drop at 76; then one render of each groove and tempo band of the set.
const std::vector<GrooveCase> grooveCases{
    {"rock", 156, 1, true},
    {"rock", 168, 1, true},
    {"rock", 171, 1, true},
    {"rock", 230, 0, true},
    {"ballad", 66, 0, true},
    {"ballad", 74, 0, true},
    {"ballad-side-stick", 66, 1, true},
    {"ballad-side-stick", 74, 1},
    {"walking-swing", 160, 0},
    {"walking-swing", 176, 2, true},
    {"band-without-drums", 112, 0},
    {"piano-chords", 118, 0},
    {"piano-chords", 124, 0},
    {"one-drop", 76, 0},
    {"rock", 97, 0},
    {"rock", 118, 1},
    {"rock", 139, 2},
    {"rock", 160, 3},
    {"rock", 181, 0},
    {"rock", 202, 1},
    {"rock", 223, 2},
    {"pop", 78, 0},
    {"pop", 102, 1},
    {"pop", 126, 2},
    {"funk", 82, 0},
    {"funk", 100, 1},
    {"funk", 118, 2},
    {"half-time", 130, 0},
    {"half-time", 170, 1},
    {"shuffle", 90, 0},
    {"shuffle", 120, 1},
    {"shuffle", 150, 2},
    {"walking-swing", 106, 0},
    {"walking-swing", 136, 1},
    {"walking-swing", 166, 2},
    {"walking-swing", 206, 3},
    {"bossa", 112, 0},
    {"bossa", 144, 1},
    {"one-drop", 66, 0},
    {"one-drop", 90, 1},
    {"steppers", 70, 0},
    {"steppers", 94, 1},
    {"waltz", 94, 0},
    {"waltz", 124, 1},
    {"waltz", 164, 2},
    {"six-eight", 160, 0},
    {"six-eight", 190, 1},
    {"six-eight", 230, 2},
    {"four-on-the-floor", 104, 0},
    {"four-on-the-floor", 128, 1},
    {"band-without-drums", 80, 0},
    {"band-without-drums", 110, 1},
    {"band-without-drums", 140, 2},
    {"piano-chords", 88, 0},
    {"piano-chords", 112, 1},
    {"piano-chords", 136, 2},
    {"arpeggios", 68, 0},
    {"arpeggios", 92, 1},
    {"arpeggios", 116, 2},
    {"ballad", 58, 0},
    {"ballad", 82, 1},
    {"ballad-side-stick", 58, 0},
    {"ballad-side-stick", 82, 1},
    {"solo-guitar", 70, 0},
    {"solo-guitar", 110, 1},
    // Bar one under a crash on every bar and under fills: a one-drop's and a half-time snare's
    // drop with a lone accent on one, steppers with a fill every four bars, rock with a crash.
    {"one-drop", 72, 1, false, false, 1},
    {"half-time", 150, 1, false, false, 1},
    {"steppers", 88, 2, false, false, 2},
    {"rock", 160, 1, false, false, 1},
};

class GrooveLevels : public testing::TestWithParam<GrooveCase> {};

TEST_P(GrooveLevels, TheBeatsAreCountedAtTheWrittenLevelWithBarOneOnTheBars) {
    const GrooveCase& c = GetParam();
    const BenchmarkSong song(BenchmarkSong::grooveRecipe(c.groove, c.bpm, c.render, c.pattern));
    const auto wav = testsupport::renderBenchmark(song, Seconds(3600));
    const auto score = testsupport::scoreGroove(song, wav);
    if (c.expectedWrong) {
        bool right = true;
        for (const auto* verdict : {&score.free, &score.hinted})
            right = right && verdict->found && verdict->level && verdict->barOne;
        EXPECT_FALSE(right) << song.name << " is now right: it is no longer expected wrong";
        return;
    }
    for (const auto* verdict : {&score.free, &score.hinted}) {
        const std::string how = verdict == &score.free ? " without its tempo" : " with its tempo";
        ASSERT_TRUE(verdict->found) << song.name << how;
        EXPECT_TRUE(verdict->level) << song.name << how << ": " << verdict->bpm << " BPM";
        EXPECT_TRUE(verdict->barOne) << song.name << how;
    }
    if (!c.row) return;
    const auto estimate = TakeAnalysis::analyze(wav, true, SystemAudioFileOpener()).tempo;
    ASSERT_TRUE(estimate && estimate->bpm) << song.name;
    SongMeta meta;
    meta.timeSignature = song.timeSignature;
    Take take(UUID::random(), "take.wav", "Take", Date());
    EXPECT_NEAR(std::log2(shownTempo(*estimate, take, meta).bpm->value() / score.free.bpm), 0,
                sameBeats)
        << song.name << ": the row before the beats are found counts others";
    take.beats = testsupport::beatMap(score.free.beats, 0);
    EXPECT_NEAR(std::log2(shownTempo(*estimate, take, meta).bpm->value() / score.free.bpm), 0,
                sameBeats)
        << song.name << ": the row after the beats are found counts others";
}

INSTANTIATE_TEST_SUITE_P(Grooves, GrooveLevels, testing::ValuesIn(grooveCases),
                         [](const testing::TestParamInfo<GrooveCase>& info) {
                             return caseName(info.param);
                         });

}  // namespace
}  // namespace cadrillo
