/*
 * Renders a benchmark song to a file, runs the beat chain and aubio on that same file, and
 * measures how near each comes to the beats and bars the song was written on. analyseBothWays
 * turns one song into a HardRow: the truth is filled in first, since the takes are judged against
 * it, and then one fed chain is finished twice, with and without the stated tempo. scoreHard takes
 * the finished rows together, so a single Python run scores them all, with the pairs passed in a
 * JSON file and the scores read back by position. The order of the pairs is therefore a contract
 * between writing and reading.
 */
#pragma once

// Scoring the beat chain on rendered benchmark songs against their written truth, beside
// aubio's beat tracker and tempo, with mir_eval's F-measure: for the known-truth tests and
// the beats benchmark.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/BenchmarkSong.h"
#include "core/model/JSONValue.h"
#include "core/testing/BeatChain.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/BenchmarkRendering.h"

namespace cadrillo::testsupport {

// In seconds, used by run() for bar one. The Python script in mirEvalScores and the table's
// heading spell out the same 70 ms themselves, so a change here must be made there too.
inline constexpr double window = 0.07;  // the MIREX tolerance

inline std::vector<Seconds> aubioBeats(const std::filesystem::path& wav) {
    std::istringstream lines(mustRun("aubio beat " + quoted(wav) + " 2>/dev/null"));
    std::vector<Seconds> out;
    // Reading stops at the end of the output or at the first word that is not a number.
    for (double t; lines >> t;)
        out.emplace_back(t);
    return out;
}

inline JSONValue timesJSON(const std::vector<Seconds>& times) {
    JSONArray a;
    for (Seconds t : times)
        a.emplace_back(t.value());
    return JSONValue(std::move(a));
}

// The value must be nested exactly three deep: pairs, the lists of a pair, the times of a list.
// One pair of 0.5 against 0.5 and 1 prints as [[[0.5],[0.5,1]]].
inline std::string jsonText(const JSONValue& v) {
    // Plain lists of plain numbers: printed by hand so the test needs no encoder.
    std::string out = "[";
    for (const auto& row : *v.asArray()) {
        // Past the first row the text is longer than its opening bracket, which is what calls for
        // a comma.
        out += out.size() > 1 ? ",[" : "[";
        bool firstList = true;
        for (const auto& list : *row.asArray()) {
            out += firstList ? "[" : ",[";
            firstList = false;
            bool first = true;
            for (const auto& t : *list.asArray()) {
                // Seventeen significant digits bring a double back unchanged, so printing moves no
                // beat across the edge of the tolerance.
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
inline std::vector<double> mirEvalScores(const JSONArray& pairs,
                                         const std::filesystem::path& folder) {
    writeFile(folder / "pairs.json", jsonText(JSONValue(pairs)));
    // Prints one score per line in the order of the pairs. mir_eval warns about an empty list of
    // beats and scores it 0, so the filter keeps a take that found nothing from adding noise.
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

// The song rendered and read back block by block into a beat chain.
inline std::unique_ptr<BeatChain> fedChain(const std::filesystem::path& wav) {
    SystemAudioFileOpener opener;
    auto reader = AudioFileOpening::open(wav, opener);
    // The chain is told the file's own rate, as nothing is resampled on the way.
    auto chain = std::make_unique<BeatChain>(reader->sampleRate());
    AudioBlock block(reader->channelCount());
    std::vector<float> mono(block.capacity());
    while (std::size_t frames = reader->read(block)) {
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < block.channelCount(); ++c)
                sum += std::as_const(block).channel(c)[i];
            // The mean of the channels, not their sum, keeps the level independent of the channel
            // count: 0.4 and 0.2 give 0.3.
            mono[i] = sum / static_cast<float>(block.channelCount());
        }
        // Only the frames just read are passed on, as a short block leaves older samples in the
        // rest of the buffer.
        chain->feed(std::span<const float>(mono.data(), frames));
    }
    return chain;
}

// One run of the chain on a song, given its meter, with or without its stated tempo.
struct Take {
    // While false, the lists stay empty, the tempo 0 and both verdicts false, so a run without
    // beats counts as a miss.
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
    std::vector<double> tappedLevels{1.0};  // multiples of truthBPM a listener taps

    // Within 4 % of a tempo the song's truth holds.
    bool tempoRight(double bpm) const {
        // With a truth of 120 BPM and levels 1 and 0.5, an estimate of 58 passes as 3.3 % under
        // 60, while 64 fits neither level. An estimate of 0 never passes.
        return std::any_of(tappedLevels.begin(), tappedLevels.end(), [&](double level) {
            return std::fabs(bpm / (truthBPM * level) - 1) <= 0.04;
        });
    }
    std::vector<Seconds> truth, trueDownbeats, aubioBeats;
    Take hinted, unhinted;
};

inline double aubioTempo(const std::filesystem::path& wav) {
    std::istringstream line(mustRun("aubio tempo " + quoted(wav) + " 2>/dev/null"));
    double bpm = 0;
    // Takes the first number only and ignores a unit after it. Without a number the result is 0,
    // which counts as a wrong tempo.
    line >> bpm;
    return bpm;
}

// Needs the row's meter, truthBPM, tappedLevels and trueDownbeats already set. The chain is const,
// so several runs can share one feeding.
inline Take run(const BeatChain& chain, const HardRow& row, std::optional<MeterBPM> hint) {
    const auto result = chain.finish(hint, row.meter);
    Take take;
    if (!result || result->beats.empty()) return take;
    take.found = true;
    take.beats = result->beats;
    take.bpm = result->bpm;
    const auto barOne = static_cast<std::size_t>(result->barOne);
    const auto perBar = static_cast<std::size_t>(row.meter.beats);
    // Bar one may lie some bars in, so the remainder steps back to the earliest beat of the same
    // phase: bar one at index 6 in four gives downbeats at 2, 6, 10 and so on.
    for (std::size_t i = barOne % perBar; i < take.beats.size(); i += perBar)
        take.downbeats.push_back(take.beats[i]);
    take.tempoRight = row.tempoRight(take.bpm);
    // The bar phase counts: bar one or the bar after it on one of the first true bars, as a
    // first beat tracked before the music or a faint first bar may stand off the grid.
    for (std::size_t i = barOne; i < std::min(barOne + 2 * perBar, take.beats.size()); i += perBar)
        for (std::size_t bar = 0; bar < std::min<std::size_t>(3, row.trueDownbeats.size()); ++bar)
            take.barOneRight =
                take.barOneRight ||
                std::fabs((take.beats[i] - row.trueDownbeats[bar]).value()) <= window;
    return take;
}

inline HardRow analyseBothWays(const BenchmarkSong& song) {
    const auto wav = renderBenchmark(song, Seconds(3600));
    HardRow row;
    row.name = song.name;
    row.meter = song.timeSignature;
    row.truth = song.beats;
    row.trueDownbeats = song.downbeats;
    row.tappedLevels.insert(row.tappedLevels.end(), song.otherTappedLevels.begin(),
                            song.otherTappedLevels.end());
    double shortest = INFINITY, longest = 0;
    for (std::size_t i = 1; i < row.truth.size(); ++i) {
        shortest = std::min(shortest, (row.truth[i] - row.truth[i - 1]).value());
        longest = std::max(longest, (row.truth[i] - row.truth[i - 1]).value());
    }
    // Rounding of written times is let through: beats 0.5 s apart may differ by just under 0.5 ms.
    row.steady = longest / shortest < 1.001;
    // Counts intervals, not beats: five beats spanning 2 s make 4 * 60 / 2 = 120 BPM. For a song
    // that changes tempo this is an average.
    row.truthBPM = static_cast<double>(row.truth.size() - 1) * 60 /
                   (row.truth.back() - row.truth.front()).value();
    row.aubioBeats = aubioBeats(wav);
    row.aubioBPM = aubioTempo(wav);
    const auto chain = fedChain(wav);
    row.hinted = run(*chain, row, song.songBPM);
    row.unhinted = run(*chain, row, std::nullopt);
    return row;
}

// An empty whole counts as fully met, which also avoids dividing by zero.
inline double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 1 : static_cast<double>(part) / static_cast<double>(whole);
}

inline std::vector<BenchmarkSong> everyBenchmarkSong() {
    std::vector<BenchmarkSong> songs = BenchmarkSong::all();
    for (auto& song : BenchmarkSong::hard())
        songs.push_back(std::move(song));
    return songs;
}

struct HardScores {
    // The fields stand in the order of scoreHard's five pairs per song, because a Row is filled by
    // position.
    struct Row {
        double unhinted = 0, hinted = 0, aubio = 0;  // beat F
        double unhintedBars = 0, hintedBars = 0;     // bar F
    };
    std::vector<Row> perRow;
    std::string table;
    // The tempo counts cover steady songs only, without a hint for the chain; barOneRight covers
    // every song, with the hint.
    std::size_t steady = 0, steadyTempoRight = 0, aubioTempoRight = 0, barOneRight = 0;
    // Means of beat F: steady songs without and with a hint and aubio's, songs whose tempo
    // changes without a hint and aubio's.
    double steadyF = 0, hintedSteadyF = 0, aubioSteadyF = 0, changingF = 0, aubioChangingF = 0;
};

// mir_eval's scores of the rows, tabulated and summed up.
inline HardScores scoreHard(const std::vector<HardRow>& rows, const std::filesystem::path& folder) {
    JSONArray pairs;
    for (const auto& r : rows) {
        for (const auto* beats : {&r.unhinted.beats, &r.hinted.beats, &r.aubioBeats})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.truth), timesJSON(*beats)}));
        for (const auto* bars : {&r.unhinted.downbeats, &r.hinted.downbeats})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.trueDownbeats), timesJSON(*bars)}));
    }
    const auto mir = mirEvalScores(pairs, folder);
    HardScores out;
    // A missing or extra score would shift the later ones onto other songs, so nothing is scored:
    // the table and perRow stay empty.
    if (mir.size() != 5 * rows.size()) return out;
    out.table = fmt::format(
        "mir_eval F at 70 ms of beats and bars; tempo in BPM; bar one right or not.\n"
        "{:<20} {:>5} {:>6} | {:>6} {:>6} {:>7} {:>4} | {:>6} {:>6} {:>7} {:>4} | {:>6} {:>7}\n",
        "song", "meter", "true", "F", "bars", "BPM", "one", "F hint", "bars", "BPM", "one", "aubio",
        "BPM");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const HardScores::Row f{mir[5 * i], mir[5 * i + 1], mir[5 * i + 2], mir[5 * i + 3],
                                mir[5 * i + 4]};
        out.perRow.push_back(f);
        auto mark = [](bool right) { return right ? "yes" : "NO"; };
        out.table += fmt::format(
            "{:<20} {:>5} {:>6.1f} | {:>6.3f} {:>6.3f} {:>7.2f} {:>4} | {:>6.3f} {:>6.3f} {:>7.2f} "
            "{:>4} | {:>6.3f} {:>7.2f}\n",
            r.name, r.meter.description(), r.truthBPM, f.unhinted, f.unhintedBars, r.unhinted.bpm,
            mark(r.unhinted.barOneRight), f.hinted, f.hintedBars, r.hinted.bpm,
            mark(r.hinted.barOneRight), f.aubio, r.aubioBPM);
        if (r.steady) {
            ++out.steady;
            // The mean fields hold plain sums until the loop ends.
            out.steadyF += f.unhinted;
            out.hintedSteadyF += f.hinted;
            out.aubioSteadyF += f.aubio;
            if (r.unhinted.tempoRight) ++out.steadyTempoRight;
            if (r.tempoRight(r.aubioBPM)) ++out.aubioTempoRight;
        } else {
            out.changingF += f.unhinted;
            out.aubioChangingF += f.aubio;
        }
        if (r.hinted.barOneRight) ++out.barOneRight;
    }
    // At least 1, so a set without steady songs keeps a mean of 0 instead of dividing by zero; the
    // same goes for changing songs.
    const auto steady = static_cast<double>(std::max<std::size_t>(out.steady, 1));
    const auto changing = static_cast<double>(std::max<std::size_t>(rows.size() - out.steady, 1));
    for (double* mean : {&out.steadyF, &out.hintedSteadyF, &out.aubioSteadyF})
        *mean /= steady;
    for (double* mean : {&out.changingF, &out.aubioChangingF})
        *mean /= changing;
    out.table += fmt::format(
        "steady songs {}: mean F {:.3f} without a hint, {:.3f} with one, aubio {:.3f}; tempo "
        "within 4 % without a hint {} (aubio {}).\nchanging songs {}: mean F {:.3f}, aubio "
        "{:.3f}. Bar one right given meter and tempo: {} of {}.\n",
        out.steady, out.steadyF, out.hintedSteadyF, out.aubioSteadyF, out.steadyTempoRight,
        out.aubioTempoRight, rows.size() - out.steady, out.changingF, out.aubioChangingF,
        out.barOneRight, rows.size());
    return out;
}

}  // namespace cadrillo::testsupport
