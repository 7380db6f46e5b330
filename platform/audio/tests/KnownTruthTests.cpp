// Known truth: the benchmark songs rendered with FluidSynth, run through the beat chain,
// scored against the beats and bars they were written on. Our beat score is checked
// against mir_eval's on the same lists, and aubio's beat tracker and tempo are scored
// beside ours.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "core/analysis/BeatScore.h"
#include "core/analysis/BenchmarkSong.h"
#include "core/model/JSONValue.h"
#include "core/testing/BeatChain.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/BenchmarkRendering.h"
#include "platform/audio/tests/KnownTruthScoring.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const std::vector<std::string> steadyRecipes{"steady-120", "waltz-3-4", "six-eight", "doubled",
                                             "half-time-feel"};

std::vector<Seconds> before(const std::vector<Seconds>& times, Seconds end) {
    std::vector<Seconds> out;
    for (Seconds t : times)
        if (t < end) out.push_back(t);
    return out;
}

struct Row {
    std::string name;
    bool steady = false;
    bool found = false;
    double ours = 0, corrected = 0, aubio = 0;
    double truthBPM = 0, foundBPM = 0, tempoError = 0;
    Seconds barOneTime = Seconds(-1), trueBarOne = Seconds(0);
    bool barOneRight = false;
    std::vector<Seconds> truth, ourBeats, aubioBeats;
};

// Renders the song, runs the chain on it, scores what it finds.
Row analyse(const BenchmarkSong& song, Seconds clip) {
    const auto wav = renderBenchmark(song, clip);
    const auto result = fedChain(wav)->finish(song.songBPM, song.timeSignature);

    Row row;
    row.name = song.name;
    row.steady =
        std::find(steadyRecipes.begin(), steadyRecipes.end(), song.name) != steadyRecipes.end();
    row.truth = before(song.beats, clip);
    row.aubioBeats = before(aubioBeats(wav), clip);
    row.aubio = BeatScore::score(row.aubioBeats, row.truth, Seconds(window));
    row.truthBPM = static_cast<double>(row.truth.size() - 1) * 60 /
                   (row.truth.back() - row.truth.front()).value();
    row.trueBarOne = song.downbeats.front();
    if (!result) return row;
    row.found = true;
    row.ourBeats = before(result->beats, clip);
    row.ours = BeatScore::score(row.ourBeats, row.truth, Seconds(window));
    row.corrected =
        BeatScore::score(before(result->correctedBeats, clip), row.truth, Seconds(window));
    row.foundBPM = result->bpm;
    row.tempoError = 100 * (row.foundBPM / row.truthBPM - 1);
    row.barOneTime = result->beats[static_cast<std::size_t>(result->barOne)];
    row.barOneRight = std::fabs((row.barOneTime - row.trueBarOne).value()) <= window;
    return row;
}

}  // namespace

// Whole songs: "intro-change" has eight bars without drums, and only the whole song
// weighs them as the recipe means. The songs are analysed side by side.
TEST(KnownTruth, BeatsTempoAndBarOneOfTheRenderedBenchmarkSongs) {
    const Seconds clip{3600};
    std::vector<std::future<Row>> pending;
    for (const auto& song : BenchmarkSong::all())
        pending.push_back(
            std::async(std::launch::async, [song, clip] { return analyse(song, clip); }));
    std::vector<Row> rows;
    JSONArray pairs;
    for (auto& p : pending) {
        rows.push_back(p.get());
        pairs.push_back(
            JSONValue(JSONArray{timesJSON(rows.back().truth), timesJSON(rows.back().ourBeats)}));
        pairs.push_back(
            JSONValue(JSONArray{timesJSON(rows.back().truth), timesJSON(rows.back().aubioBeats)}));
    }
    TempDir scratch;
    const auto mir = mirEvalScores(pairs, scratch.path());
    ASSERT_EQ(mir.size(), 2 * rows.size());

    std::string table = fmt::format(
        "Beat F-measure at 70 ms against the written beats; mir_eval on the same lists;\n"
        "'corrected': our beats after the start-phase correction and the extension to the start.\n"
        "{:<16} {:>6} {:>8} {:>9} {:>6} {:>8} {:>8} {:>8} {:>9}  {}\n",
        "song", "F", "mir_eval", "corrected", "aubio", "aubio/me", "BPM true", "BPM ours",
        "tempo err", "bar one found / true (s)");
    int barOneWrong = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        table += fmt::format(
            "{:<16} {:>6.3f} {:>8.3f} {:>9.3f} {:>6.3f} {:>8.3f} {:>8.2f} {:>8.2f} {:>8.2f}%  "
            "{:.3f} / {:.3f}{}\n",
            r.name, r.ours, mir[2 * i], r.corrected, r.aubio, mir[2 * i + 1], r.truthBPM,
            r.foundBPM, r.tempoError, r.barOneTime.value(), r.trueBarOne.value(),
            r.barOneRight ? "" : "  wrong");
        if (!r.barOneRight) ++barOneWrong;
    }
    std::printf("%s", table.c_str());

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_TRUE(r.found) << r.name;
        EXPECT_GE(r.ours, r.steady ? 0.9 : 0.8) << r.name;
        // mir_eval matches optimally, we match nearest first: on beat lists they agree.
        EXPECT_NEAR(r.ours, mir[2 * i], 0.01) << r.name;
        EXPECT_NEAR(r.aubio, mir[2 * i + 1], 0.01) << r.name;
    }
    EXPECT_LE(barOneWrong, 2);
}

// The benchmark songs and the hard ones, each tracked with and without its stated tempo
// but always with its meter, scored by mir_eval: beats, bars (the beats of bar one's
// phase), tempo at the level of the written beats and bar one; aubio beside them.
TEST(KnownTruth, HardSongsKeepTheirBeatsTempoAndBars) {
    const auto songs = everyBenchmarkSong();
    std::vector<std::future<HardRow>> pending;
    for (const auto& song : songs)
        pending.push_back(
            std::async(std::launch::async, [&song] { return analyseBothWays(song); }));
    std::vector<HardRow> rows;
    for (auto& p : pending)
        rows.push_back(p.get());
    TempDir scratch;
    const auto scores = scoreHard(rows, scratch.path());
    ASSERT_EQ(scores.perRow.size(), rows.size());
    std::printf("%s", scores.table.c_str());

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_TRUE(r.unhinted.found && r.hinted.found) << r.name;
        EXPECT_GE(scores.perRow[i].hinted, r.steady ? 0.9 : 0.8) << r.name << " with its tempo";
    }
    EXPECT_GE(scores.steadyF, 0.9);
    EXPECT_GE(scores.changingF, 0.8);
    // A song is read at a tempo its truth holds: the written beat, or for the half-time
    // groove half of it too, since its notes are those of a 4/4 song at 85 with the kick on
    // one and three, the snare on two and four and hats in sixteenths. Whatever the level, the
    // tempo is the song's own: its beat, half or twice it.
    for (const auto& r : rows) {
        if (!r.steady) continue;
        const double level = r.unhinted.bpm / r.truthBPM;
        bool metrical = false;
        for (double multiple : {0.5, 1.0, 2.0})
            metrical = metrical || std::fabs(level / multiple - 1) <= 0.04;
        EXPECT_TRUE(metrical) << r.name << " at " << r.unhinted.bpm << " BPM without a hint";
    }
    EXPECT_GE(share(scores.steadyTempoRight, scores.steady), 0.95);
    EXPECT_GE(share(scores.barOneRight, rows.size()), 0.9);
}
