// Known truth: the ten benchmark songs rendered with FluidSynth, run through the beat
// chain, scored against the beats they were written on. Our beat score is checked
// against mir_eval's on the same lists, and aubio's beat tracker is scored beside ours.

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

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

constexpr double window = 0.07;  // the MIREX tolerance

const std::vector<std::string> steadyRecipes{"steady-120", "waltz-3-4", "six-eight", "doubled",
                                             "half-time-feel"};

std::vector<Seconds> before(const std::vector<Seconds>& times, Seconds end) {
    std::vector<Seconds> out;
    for (Seconds t : times)
        if (t < end) out.push_back(t);
    return out;
}

std::vector<Seconds> aubioBeats(const std::filesystem::path& wav) {
    std::istringstream lines(mustRun("aubio beat " + quoted(wav) + " 2>/dev/null"));
    std::vector<Seconds> out;
    for (double t; lines >> t;)
        out.emplace_back(t);
    return out;
}

JSONValue timesJSON(const std::vector<Seconds>& times) {
    JSONArray a;
    for (Seconds t : times)
        a.emplace_back(t.value());
    return JSONValue(std::move(a));
}

std::string jsonText(const JSONValue& v) {
    // Plain lists of plain numbers: printed by hand so the test needs no encoder.
    std::string out = "[";
    for (const auto& row : *v.asArray()) {
        out += out.size() > 1 ? ",[" : "[";
        bool firstList = true;
        for (const auto& list : *row.asArray()) {
            out += firstList ? "[" : ",[";
            firstList = false;
            bool first = true;
            for (const auto& t : *list.asArray()) {
                out += (first ? "" : ",") + fmt::format("{:.17g}", *t.asNumber());
                first = false;
            }
            out += "]";
        }
        out += "]";
    }
    return out + "]";
}

// mir_eval's beat F-measure at 70 ms for each (reference, estimate) pair.
std::vector<double> mirEvalScores(const JSONArray& pairs, const std::filesystem::path& folder) {
    writeFile(folder / "pairs.json", jsonText(JSONValue(pairs)));
    writeFile(folder / "score.py",
              "import json, sys, warnings\n"
              "import numpy as np\n"
              "import mir_eval\n"
              "warnings.simplefilter('ignore')\n"
              "for ref, est in json.load(open(sys.argv[1])):\n"
              "    print(mir_eval.beat.f_measure(np.array(ref), np.array(est), 0.07))\n");
    std::istringstream lines(mustRun("/usr/bin/python3 " + quoted(folder / "score.py") + " " +
                                     quoted(folder / "pairs.json")));
    std::vector<double> out;
    for (double f; lines >> f;)
        out.push_back(f);
    return out;
}

struct Row {
    std::string name;
    bool steady = false;
    bool found = false;
    double ours = 0, corrected = 0, aubio = 0;
    double truthBPM = 0, foundBPM = 0, tempoError = 0;
    Seconds barOneTime = -1, trueBarOne = 0;
    bool barOneRight = false;
    std::vector<Seconds> truth, ourBeats, aubioBeats;
};

// Renders the song, reads it back block by block into the chain, scores what it finds.
Row analyse(const BenchmarkSong& song, Seconds clip) {
    const auto wav = renderBenchmark(song, clip);
    SystemAudioFileOpener opener;
    auto reader = AudioFileOpening::open(wav, opener);
    BeatChain chain(reader->sampleRate());
    AudioBlock block(reader->channelCount());
    std::vector<float> mono(block.capacity());
    while (std::size_t frames = reader->read(block)) {
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < block.channelCount(); ++c)
                sum += std::as_const(block).channel(c)[i];
            mono[i] = sum / static_cast<float>(block.channelCount());
        }
        chain.feed(std::span<const float>(mono.data(), frames));
    }
    const auto result = chain.finish(song.songBPM, song.timeSignature);

    Row row;
    row.name = song.name;
    row.steady =
        std::find(steadyRecipes.begin(), steadyRecipes.end(), song.name) != steadyRecipes.end();
    row.truth = before(song.beats, clip);
    row.aubioBeats = before(aubioBeats(wav), clip);
    row.aubio = BeatScore::score(row.aubioBeats, row.truth, window);
    row.truthBPM = static_cast<double>(row.truth.size() - 1) * 60 /
                   (row.truth.back() - row.truth.front()).value();
    row.trueBarOne = song.downbeats.front();
    if (!result) return row;
    row.found = true;
    row.ourBeats = before(result->beats, clip);
    row.ours = BeatScore::score(row.ourBeats, row.truth, window);
    row.corrected = BeatScore::score(before(result->correctedBeats, clip), row.truth, window);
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
    const Seconds clip = 3600;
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
