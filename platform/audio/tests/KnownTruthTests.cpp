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

// The song rendered and read back block by block into a beat chain.
std::unique_ptr<BeatChain> fedChain(const std::filesystem::path& wav) {
    SystemAudioFileOpener opener;
    auto reader = AudioFileOpening::open(wav, opener);
    auto chain = std::make_unique<BeatChain>(reader->sampleRate());
    AudioBlock block(reader->channelCount());
    std::vector<float> mono(block.capacity());
    while (std::size_t frames = reader->read(block)) {
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < block.channelCount(); ++c)
                sum += std::as_const(block).channel(c)[i];
            mono[i] = sum / static_cast<float>(block.channelCount());
        }
        chain->feed(std::span<const float>(mono.data(), frames));
    }
    return chain;
}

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

namespace {

// One run of the chain on a song, given its meter, with or without its stated tempo.
struct Take {
    bool found = false;
    std::vector<Seconds> beats, downbeats;
    double bpm = 0;
    bool tempoRight = false, barOneRight = false;
};

struct HardRow {
    std::string name;
    TimeSignature meter;
    bool steady = false;
    double truthBPM = 0, aubioBPM = 0;
    std::vector<Seconds> truth, trueDownbeats, aubioBeats;
    Take hinted, unhinted;
};

double aubioTempo(const std::filesystem::path& wav) {
    std::istringstream line(mustRun("aubio tempo " + quoted(wav) + " 2>/dev/null"));
    double bpm = 0;
    line >> bpm;
    return bpm;
}

Take run(const BeatChain& chain, const HardRow& row, std::optional<std::int64_t> hint) {
    const auto result = chain.finish(hint, row.meter);
    Take take;
    if (!result || result->beats.empty()) return take;
    take.found = true;
    take.beats = result->beats;
    take.bpm = result->bpm;
    const auto barOne = static_cast<std::size_t>(result->barOne);
    const auto perBar = static_cast<std::size_t>(row.meter.beats);
    for (std::size_t i = barOne % perBar; i < take.beats.size(); i += perBar)
        take.downbeats.push_back(take.beats[i]);
    take.tempoRight = std::fabs(take.bpm / row.truthBPM - 1) <= 0.04;
    // The bar phase counts: bar one or the bar after it on one of the first true bars, as a
    // first beat tracked before the music or a faint first bar may stand off the grid.
    for (std::size_t i = barOne; i < std::min(barOne + 2 * perBar, take.beats.size()); i += perBar)
        for (std::size_t bar = 0; bar < std::min<std::size_t>(3, row.trueDownbeats.size()); ++bar)
            take.barOneRight =
                take.barOneRight ||
                std::fabs((take.beats[i] - row.trueDownbeats[bar]).value()) <= window;
    return take;
}

HardRow analyseBothWays(const BenchmarkSong& song) {
    const auto wav = renderBenchmark(song, 3600);
    HardRow row;
    row.name = song.name;
    row.meter = song.timeSignature;
    row.truth = song.beats;
    row.trueDownbeats = song.downbeats;
    double shortest = INFINITY, longest = 0;
    for (std::size_t i = 1; i < row.truth.size(); ++i) {
        shortest = std::min(shortest, (row.truth[i] - row.truth[i - 1]).value());
        longest = std::max(longest, (row.truth[i] - row.truth[i - 1]).value());
    }
    row.steady = longest / shortest < 1.001;
    row.truthBPM = static_cast<double>(row.truth.size() - 1) * 60 /
                   (row.truth.back() - row.truth.front()).value();
    row.aubioBeats = aubioBeats(wav);
    row.aubioBPM = aubioTempo(wav);
    const auto chain = fedChain(wav);
    row.hinted = run(*chain, row, song.songBPM);
    row.unhinted = run(*chain, row, std::nullopt);
    return row;
}

double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 1 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

// The benchmark songs and the hard ones, each tracked with and without its stated tempo
// but always with its meter, scored by mir_eval: beats, bars (the beats of bar one's
// phase), tempo at the level of the written beats and bar one; aubio beside them.
TEST(KnownTruth, HardSongsKeepTheirBeatsTempoAndBars) {
    std::vector<BenchmarkSong> songs = BenchmarkSong::all();
    for (auto& song : BenchmarkSong::hard())
        songs.push_back(std::move(song));
    std::vector<std::future<HardRow>> pending;
    for (const auto& song : songs)
        pending.push_back(
            std::async(std::launch::async, [&song] { return analyseBothWays(song); }));
    std::vector<HardRow> rows;
    JSONArray pairs;
    for (auto& p : pending) {
        rows.push_back(p.get());
        const auto& r = rows.back();
        for (const auto* beats : {&r.unhinted.beats, &r.hinted.beats, &r.aubioBeats})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.truth), timesJSON(*beats)}));
        for (const auto* bars : {&r.unhinted.downbeats, &r.hinted.downbeats})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.trueDownbeats), timesJSON(*bars)}));
    }
    TempDir scratch;
    const auto mir = mirEvalScores(pairs, scratch.path());
    ASSERT_EQ(mir.size(), 5 * rows.size());

    std::string table = fmt::format(
        "mir_eval F at 70 ms of beats and bars; tempo in BPM; bar one right or not.\n"
        "{:<20} {:>5} {:>6} | {:>6} {:>6} {:>7} {:>4} | {:>6} {:>6} {:>7} {:>4} | {:>6} {:>7}\n",
        "song", "meter", "true", "F", "bars", "BPM", "one", "F hint", "bars", "BPM", "one", "aubio",
        "BPM");
    std::size_t steady = 0, steadyTempoRight = 0, barOneRight = 0;
    double steadyF = 0, changingF = 0, aubioSteadyF = 0, aubioChangingF = 0, hintedSteadyF = 0;
    std::size_t aubioTempoRight = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const double* f = &mir[5 * i];
        auto mark = [](bool right) { return right ? "yes" : "NO"; };
        table += fmt::format(
            "{:<20} {:>5} {:>6.1f} | {:>6.3f} {:>6.3f} {:>7.2f} {:>4} | {:>6.3f} {:>6.3f} {:>7.2f} "
            "{:>4} | {:>6.3f} {:>7.2f}\n",
            r.name, r.meter.description(), r.truthBPM, f[0], f[3], r.unhinted.bpm,
            mark(r.unhinted.barOneRight), f[1], f[4], r.hinted.bpm, mark(r.hinted.barOneRight),
            f[2], r.aubioBPM);
        if (r.steady) {
            ++steady;
            steadyF += f[0];
            hintedSteadyF += f[1];
            aubioSteadyF += f[2];
            if (r.unhinted.tempoRight) ++steadyTempoRight;
            if (std::fabs(r.aubioBPM / r.truthBPM - 1) <= 0.04) ++aubioTempoRight;
        } else {
            changingF += f[0];
            aubioChangingF += f[2];
        }
        if (r.hinted.barOneRight) ++barOneRight;
    }
    const std::size_t changing = rows.size() - steady;
    table += fmt::format(
        "steady songs {}: mean F {:.3f} without a hint, {:.3f} with one, aubio {:.3f}; tempo "
        "within 4 % without a hint {} (aubio {}).\nchanging songs {}: mean F {:.3f}, aubio {:.3f}. "
        "Bar one right given meter and tempo: {} of {}.\n",
        steady, steadyF / static_cast<double>(steady), hintedSteadyF / static_cast<double>(steady),
        aubioSteadyF / static_cast<double>(steady), steadyTempoRight, aubioTempoRight, changing,
        changingF / static_cast<double>(changing), aubioChangingF / static_cast<double>(changing),
        barOneRight, rows.size());
    std::printf("%s", table.c_str());

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_TRUE(r.unhinted.found && r.hinted.found) << r.name;
        EXPECT_GE(mir[5 * i + 1], r.steady ? 0.9 : 0.8) << r.name << " with its tempo";
    }
    EXPECT_GE(steadyF / static_cast<double>(steady), 0.9);
    EXPECT_GE(changingF / static_cast<double>(changing), 0.8);
    // One steady song may be read at another level: "half-time-feel" is a backbeat groove
    // at 85 with sixteenth hats as much as a half-time feel at 170, and a listener taps
    // either.
    EXPECT_GE(steadyTempoRight + 1, steady);
    EXPECT_GE(share(steadyTempoRight, steady), 0.94);
    EXPECT_GE(share(barOneRight, rows.size()), 0.9);
}
