// The beat chain beside aubio on the same rendered benchmark songs: beats, bars, tempo and
// bar one scored by mir_eval at 70 ms, with and without the song's tempo, then how many
// times real time each runs on one thread over the same files (the chain with the reading
// and decoding of the file, aubio's beat tracker as a whole program). Then the take
// model's whole beat search (the beat finder with its settings, reading the file from
// disk) on a four-minute take, alone and with its Drums stem, beside aubio on the same
// file, three rounds, medians, and the take analysis on the same take ("--search-only" runs
// these rows alone). The songs a split misleads are scored in a table of their own. Then the
// broadened set, every groove at every few beats a minute in four renders and in two other written
// patterns, through the take's beat search without and with the song's tempo: per groove and tempo
// band how many renders have their level and bar one right, beat F beside aubio's and the speed,
// and the renders nearest each mark of the level rule ("--grooves-only" runs it alone;
// "--renders FILE" writes a line a render there, to compare two builds render by render). The songs
// are rendered once into the build folder. "--songs DIR" scores a folder of songs rendered by
// another hand song by song instead ("--per-song FILE" writes their lines, "--compare BEFORE AFTER"
// compares two builds' lines song by song).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/beats/SongFolderScoring.h"
#include "bench/common/Rounds.h"
#include "core/analysis/BeatFinder.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/analysis/TempoLevel.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/GrooveScoring.h"
#include "platform/audio/tests/KnownTruthScoring.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A steady song at 120 beats a minute four minutes long, as a take of ours runs.
BenchmarkSong fourMinuteSong() {
    auto recipe = BenchmarkSong::recipes().front();
    recipe.name = "four-minutes";
    recipe.bars = 120;
    return BenchmarkSong(recipe);
}

// The take analysis the take's row waits for (waveform, onsets, tempo and its levels' evidence)
// on the same take: five rounds, the median's wall and CPU time.
void takeAnalysisRow(const std::filesystem::path& take, double audio) {
    SystemAudioFileOpener opener;
    std::vector<double> wall, cpu;
    bool tempo = true;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        tempo = TakeAnalysis::analyze(take, true, opener).tempo.has_value() && tempo;
        cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        wall.push_back(secondsSince(start));
    }
    std::printf("%-24s %6.3f s, %.3f s of CPU, on the %.0f s take%s\n", "the take analysis",
                benchsupport::median(wall), benchsupport::median(cpu), audio,
                tempo ? "" : " (no tempo)");
}

void beatSearchRows() {
    const auto song = fourMinuteSong();
    auto drumsOnly = song;
    std::erase_if(drumsOnly.events, [](const auto& e) { return !BenchmarkSong::isDrum(e.part); });
    drumsOnly.name += "-drums";
    const auto mix = renderBenchmark(song, Seconds(3600));
    const auto drums = renderBenchmark(drumsOnly, Seconds(3600));
    SystemAudioFileOpener opener;
    double audio = 0;
    {
        const auto reader = AudioFileOpening::open(mix, opener);
        audio = static_cast<double>(reader->length().value()) / reader->sampleRate();
    }
    // Three rounds, each with aubio first on the same file; the medians count.
    std::vector<double> aubio, alone, withDrums;
    bool found = true;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        aubioBeats(mix);
        aubio.push_back(secondsSince(start));
        for (const bool drumsToo : {false, true}) {
            start = Clock::now();
            const auto map =
                BeatFinder::find(mix, drumsToo ? std::optional(drums) : std::nullopt, song.songBPM,
                                 song.timeSignature.beats, song.timeSignature.unit, {}, {},
                                 BeatFinder::Settings(), opener);
            (drumsToo ? withDrums : alone).push_back(secondsSince(start));
            found = found && map;
        }
    }
    const double aubioTime = benchsupport::median(aubio);
    std::printf("The beat search on a %.0f s take at 44.1 kHz; aubio beat %.0f x real time.\n",
                audio, audio / aubioTime);
    for (const bool drumsToo : {false, true}) {
        const double took = benchsupport::median(drumsToo ? withDrums : alone);
        std::printf("%-24s %6.0f x real time, %5.2f x aubio's speed%s\n",
                    drumsToo ? "with its Drums stem" : "the take alone", audio / took,
                    aubioTime / took, found ? "" : " (no beats)");
    }
    takeAnalysisRow(mix, audio);
}

// The broadened set rendered three at a time, as the machine is shared.
std::vector<std::filesystem::path> renderedGrooves(
    const std::vector<BenchmarkSong::GrooveRender>& renders) {
    std::vector<std::filesystem::path> out(renders.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < renders.size();)
                out[i] = renderBenchmark(BenchmarkSong(renders[i].recipe), Seconds(3600));
        });
    for (auto& worker : workers)
        worker.join();
    return out;
}

// Each groove's tempos in bands of three (a lone last one joins the band before).
std::map<std::pair<std::string, std::int64_t>, std::string> tempoBands(
    const std::vector<BenchmarkSong::GrooveRender>& renders) {
    std::map<std::string, std::vector<std::int64_t>> tempos;
    for (const auto& r : renders)
        if (tempos[r.groove].empty() || tempos[r.groove].back() != r.bpm)
            tempos[r.groove].push_back(r.bpm);
    std::map<std::pair<std::string, std::int64_t>, std::string> out;
    for (const auto& [groove, list] : tempos) {
        for (std::size_t from = 0; from < list.size();) {
            std::size_t to = std::min(list.size(), from + 3);
            if (list.size() - to == 1) to = list.size();
            const auto band = fmt::format("{}-{}", list[from], list[to - 1]);
            for (std::size_t k = from; k < to; ++k)
                out[{groove, list[k]}] = band;
            from = to;
        }
    }
    return out;
}

struct Tally {
    int renders = 0, level = 0, barOne = 0, hintedLevel = 0, hintedBarOne = 0;
    double f = 0, hintedF = 0, aubioF = 0;

    void add(const GrooveScore& s, const double* beatF) {
        ++renders;
        level += s.free.level;
        barOne += s.free.barOne;
        hintedLevel += s.hinted.level;
        hintedBarOne += s.hinted.barOne;
        f += beatF[0];
        hintedF += beatF[1];
        aubioF += beatF[2];
    }
    std::string row(std::string_view groove, std::string_view band) const {
        const double n = std::max(renders, 1);
        return fmt::format(
            "{:<19} {:>8} {:>3} | {:>5} {:>5} | {:>5} {:>5} | {:>6.3f} {:>6.3f} {:>6.3f}\n", groove,
            band, renders, level, barOne, hintedLevel, hintedBarOne, f / n, hintedF / n,
            aubioF / n);
    }
};

// The render of a measure nearest one of the level rule's marks on one side.
struct Nearest {
    double value = 0;
    std::string render;
    bool levelRight = false;
};

using Readings = std::vector<TempoLevel::MarkReading>;

// For each mark of the level rule the render whose measure lies nearest it below and the one at
// or above it (the rule's side of the mark), of the renders whose search read it without the tempo.
std::string markMargins(const std::vector<BenchmarkSong::GrooveRender>& renders,
                        const std::vector<Readings>& readings,
                        const std::vector<GrooveScore>& scores) {
    std::vector<std::pair<std::string_view, double>> order;
    std::map<std::pair<std::string_view, double>, std::pair<Nearest, Nearest>> nearest;
    std::map<std::pair<std::string_view, double>, std::pair<bool, bool>> seen;
    for (std::size_t i = 0; i < renders.size(); ++i)
        for (const auto& r : readings[i]) {
            const std::pair key(r.measure, r.mark);
            if (!seen.contains(key)) order.push_back(key);
            auto& [below, above] = nearest[key];
            auto& [anyBelow, anyAbove] = seen[key];
            const Nearest here{r.value, renders[i].recipe.name, scores[i].free.level};
            if (r.value < r.mark) {
                if (!anyBelow || r.value > below.value) below = here;
                anyBelow = true;
            } else {
                if (!anyAbove || r.value < above.value) above = here;
                anyAbove = true;
            }
        }
    const auto side = [](bool any, const Nearest& n) {
        return any ? fmt::format("{:>7.3f} {:<33} {:<5}", n.value, n.render,
                                 n.levelRight ? "right" : "wrong")
                   : fmt::format("{:>7} {:<33} {:<5}", "-", "(none)", "");
    };
    std::string out = fmt::format(
        "The level rule's marks without the tempo: the nearest render below each and at or above "
        "it, of those whose search read it (its level right or wrong).\n{:<46} {:>5} | {:<47} | "
        "{}\n",
        "measure", "mark", "nearest below", "nearest at or above");
    for (const auto& key : order) {
        const auto& [below, above] = nearest.at(key);
        const auto& [anyBelow, anyAbove] = seen.at(key);
        out += fmt::format("{:<46} {:>5.2f} | {} | {}\n", key.first, key.second,
                           side(anyBelow, below), side(anyAbove, above));
    }
    return out;
}

void grooveRows(const std::optional<std::filesystem::path>& perRender) {
    const auto renders = BenchmarkSong::grooveRenders();
    const auto wavs = renderedGrooves(renders);
    std::vector<GrooveScore> scores;
    std::vector<Readings> readings;
    std::vector<std::vector<Seconds>> aubio;
    double audio = 0, listening = 0, free = 0, hinted = 0, aubioTime = 0;
    JSONArray pairs;
    for (std::size_t i = 0; i < renders.size(); ++i) {
        const BenchmarkSong song(renders[i].recipe);
        {
            // The hinted search counts the level near the tempo and reads no mark.
            const TempoLevel::MarkProbe probe;
            scores.push_back(scoreGroove(song, wavs[i]));
            readings.push_back(probe.readings());
        }
        {
            SystemAudioFileOpener opener;
            const auto reader = AudioFileOpening::open(wavs[i], opener);
            audio += static_cast<double>(reader->length().value()) / reader->sampleRate();
        }
        const auto start = Clock::now();
        aubio.push_back(aubioBeats(wavs[i]));
        aubioTime += secondsSince(start);
        const auto& s = scores.back();
        listening += s.listening;
        free += s.freeSearch;
        hinted += s.hintedSearch;
        const std::vector<Seconds>& aubioFound = aubio.back();
        for (const auto* beats : {&s.free.beats, &s.hinted.beats, &aubioFound})
            pairs.push_back(JSONValue(JSONArray{timesJSON(song.beats), timesJSON(*beats)}));
    }
    TempDir scratch;
    const auto f = mirEvalScores(pairs, scratch.path());
    if (f.size() != 3 * renders.size()) {
        std::printf("mir_eval scored %zu of %zu\n", f.size(), 3 * renders.size());
        return;
    }
    const auto bands = tempoBands(renders);
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, Tally> byBand;
    std::map<std::string, Tally> bySet, otherPatterns;
    std::vector<std::string> grooves;
    std::optional<std::ofstream> lines;
    if (perRender) lines.emplace(*perRender);
    for (std::size_t i = 0; i < renders.size(); ++i) {
        const auto& r = renders[i];
        const auto& s = scores[i];
        if (r.pattern > 0) {
            // The other written patterns apart, so the rows above stay those of the same renders.
            if (!otherPatterns.contains(r.groove)) grooves.push_back(r.groove);
            otherPatterns[r.groove].add(s, &f[3 * i]);
            bySet[fmt::format("pattern {}", r.pattern)].add(s, &f[3 * i]);
            bySet["other patterns"].add(s, &f[3 * i]);
        } else {
            const std::pair key(r.groove, bands.at({r.groove, r.bpm}));
            if (!byBand.contains(key)) order.push_back(key);
            byBand[key].add(s, &f[3 * i]);
            bySet[r.render < 2 ? "renders a, b" : "renders c, d"].add(s, &f[3 * i]);
            bySet["all renders"].add(s, &f[3 * i]);
        }
        if (lines)
            *lines << fmt::format(
                "{}\t{}\t{}\t{}\t{:.2f}\t{:.2f}\t{:d}\t{:d}\t{:.2f}\t{:d}\t{:d}\t{:.3f}\t{:.3f}\t{:"
                ".3f}\n",
                r.recipe.name, r.groove, r.bpm, r.render, s.truthBPM, s.free.bpm, s.free.level,
                s.free.barOne, s.hinted.bpm, s.hinted.level, s.hinted.barOne, f[3 * i],
                f[3 * i + 1], f[3 * i + 2]);
    }
    std::string table = fmt::format(
        "The broadened set through the take's beat search: renders with their level (within 4 %) "
        "and bar one right,\nwithout and with the song's tempo; mean beat F at 70 ms (mir_eval) "
        "beside aubio beat's.\n{:<19} {:>8} {:>3} | {:>5} {:>5} | {:>5} {:>5} | {:>6} {:>6} "
        "{:>6}\n",
        "groove", "tempos", "n", "level", "one", "level", "one", "F", "F hint", "aubio");
    for (const auto& key : order)
        table += byBand.at(key).row(key.first, key.second);
    table += "The other written patterns of each groove, at every tempo:\n";
    for (const auto& groove : grooves)
        table += otherPatterns.at(groove).row(groove, "patterns");
    // The rules are tuned on renders a and b; c and d are held out to judge them, as are the
    // other patterns.
    for (const auto& [set, tally] : bySet)
        table += tally.row(set, set == "renders a, b"   ? "tuned"
                                : set == "all renders"  ? "a-d"
                                : set == "renders c, d" ? "held out"
                                                        : "held out");
    std::printf("%s", table.c_str());
    std::printf("%s", markMargins(renders, readings, scores).c_str());
    std::printf(
        "Over %.0f s of audio: the beat search %.0f x real time without the tempo, %.0f x with it "
        "(reading included); aubio beat %.0f x.\n",
        audio, audio / (listening + free), audio / (listening + hinted), audio / aubioTime);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> perRender, songFolder, perSong;
    bool searchOnly = false, groovesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        searchOnly = searchOnly || arg == "--search-only";
        groovesOnly = groovesOnly || arg == "--grooves-only";
        if (arg == "--renders" && i + 1 < argc) perRender = argv[++i];
        if (arg == "--songs" && i + 1 < argc) songFolder = argv[++i];
        if (arg == "--per-song" && i + 1 < argc) perSong = argv[++i];
        // Two builds' song lines, song by song.
        if (arg == "--compare" && i + 2 < argc)
            return benchsupport::compareSongLines(argv[i + 1], argv[i + 2]) ? 0 : 1;
    }
    // "--songs DIR": a folder of songs rendered by another hand alone.
    if (songFolder) return benchsupport::songFolderRows(*songFolder, perSong) ? 0 : 1;
    // "--search-only": the beat search rows alone.
    if (searchOnly) {
        beatSearchRows();
        return 0;
    }
    if (groovesOnly) {
        grooveRows(perRender);
        return 0;
    }
    const auto songs = everyBenchmarkSong();
    std::vector<HardRow> rows;
    for (const auto& song : songs)
        rows.push_back(analyseBothWays(song));
    TempDir scratch;
    std::printf("%s\n", scoreHard(rows, scratch.path()).table.c_str());
    // The songs whose Drums stem misleads a split, apart, so the figures above stay those of
    // the same songs.
    std::vector<HardRow> splitRows;
    for (const auto& song : BenchmarkSong::split())
        splitRows.push_back(analyseBothWays(song));
    std::printf("%s\n", scoreHard(splitRows, scratch.path()).table.c_str());

    double audio = 0, ours = 0, aubio = 0;
    for (const auto& song : songs) {
        const auto wav = renderBenchmark(song, Seconds(3600));
        {
            SystemAudioFileOpener opener;
            const auto reader = AudioFileOpening::open(wav, opener);
            audio += static_cast<double>(reader->length().value()) / reader->sampleRate();
        }
        auto start = Clock::now();
        const auto found = fedChain(wav)->finish(song.songBPM, song.timeSignature);
        ours += secondsSince(start);
        if (!found) std::printf("%s: no beats\n", song.name.c_str());
        start = Clock::now();
        aubioBeats(wav);
        aubio += secondsSince(start);
    }
    std::printf("Over %.0f s of audio: the beat chain %.0f x real time, aubio beat %.0f x.\n",
                audio, audio / ours, audio / aubio);
    beatSearchRows();
    grooveRows(perRender);
    return 0;
}
