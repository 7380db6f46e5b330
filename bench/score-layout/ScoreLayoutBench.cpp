// Engraving a 200-bar part (a melody over chords, with ties over bar lines, a chord
// symbol every two beats, two verses of lyrics and dynamics, hairpins, articulations and
// slurs) into one page, against writing the same score as MusicXML and a plain copy of
// its reading, all timed in the same run: pages per second, and how many documents and
// copies one layout costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "core/score/MusicXMLExport.h"
#include "core/score/ScoreLayout.h"
#include "core/score/ScoreReader.h"

using namespace cadrillo;

namespace {

constexpr int bars = 200;

// Played on the grid with some notes held over the next beat or bar.
std::vector<PartNote> part() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3), figure(0, 4), velocity(60, 110);
    std::vector<PartNote> notes;
    int pitch = 72;
    for (int beat = 0; beat < bars * 4; ++beat) {
        if (beat % 2 == 0) {
            const int root = 48 + (beat / 2 % 7) * 2;
            for (int interval : {0, 4, 7})
                notes.emplace_back(static_cast<std::uint8_t>(root + interval), QuarterNotes(beat),
                                   QuarterNotes(2.0), static_cast<std::uint8_t>(velocity(random)));
        }
        const int kind = figure(random);
        if (kind == 4 && beat % 4 == 3) {  // across the bar line
            pitch = std::clamp(pitch + step(random), 62, 86);
            notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(beat),
                               QuarterNotes(2.0), 90);
            ++beat;
            continue;
        }
        const int count = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
        for (int i = 0; i < count; ++i) {
            pitch = std::clamp(pitch + step(random), 62, 86);
            notes.emplace_back(static_cast<std::uint8_t>(pitch),
                               QuarterNotes(beat + i * 1.0 / count), QuarterNotes(1.0 / count),
                               static_cast<std::uint8_t>(velocity(random)));
        }
    }
    return notes;
}

struct Fixture {
    ScoreReading reading;
    ScoreMarks marks;
    ScoreTexts texts;

    Fixture() {
        reading = ScoreReader::read(part(), {4, 4}, bars, ScoreDetail::triplets, 60, false);
        static const char* chordNames[] = {"C", "Dm7", "Em", "Fmaj7", "G7", "Am", "Bb7/D"};
        static const char* words[] = {"sing", "a",     "long", "song", "of",
                                      "the",  "night", "and",  "day"};
        const Dynamic levels[] = {Dynamic::p, Dynamic::mf, Dynamic::f, Dynamic::mp};
        for (std::int64_t bar = 0; bar < bars; ++bar) {
            const std::int64_t t = bar * 192;
            texts.chords.push_back({ScoreTicks(t), chordNames[bar % 7]});
            texts.chords.push_back({ScoreTicks(t + 96), chordNames[(bar + 3) % 7]});
            for (std::int64_t beat = 0; beat < 4; ++beat)
                for (std::int64_t verse = 1; verse <= 2; ++verse)
                    texts.lyrics.push_back(
                        {ScoreTicks(t + beat * 48), 0, verse, words[(bar + beat + verse) % 9],
                         beat == 1 ? LyricSyllabic::hyphen : LyricSyllabic::single});
            if (bar % 4 == 0) {
                marks.dynamics.push_back({ScoreTicks(t), 0, levels[bar / 4 % 4]});
                marks.hairpins.push_back({ScoreTicks(t + 48), ScoreTicks(t + 192), 0,
                                          bar % 8 ? HairpinKind::dim : HairpinKind::cresc});
                marks.slurs.push_back({ScoreTicks(t), ScoreTicks(t + 144), 0});
            }
            marks.articulations.push_back({ScoreTicks(t), 0, {Articulation::accent}});
            marks.articulations.push_back(
                {ScoreTicks(t + 96), 1, {Articulation::staccato, Articulation::tenuto}});
            if (bar % 16 == 15)
                texts.rehearsals.push_back(
                    {ScoreTicks(t + 192), std::string(1, static_cast<char>('A' + bar / 16))});
        }
        texts.tempos.push_back({ScoreTicks(0), QuarterBPM(96), "Moderato"});
        texts.sort();
        marks.sort();
    }
};

void BM_LayOutPart(benchmark::State& state) {
    static const Fixture fixture;
    const bool print = state.range(0) != 0;
    ScoreLayout::Input in;
    in.clef = ScoreClef::grand;
    in.title = "Benchmark";
    in.width = print ? 104 : 140;  // A4 at 1.75 mm a staff space; a wide window
    in.marks = fixture.marks;
    in.texts = fixture.texts;
    in.multiRests = print;
    MusicXMLExport::Score score;
    score.title = "Benchmark";
    score.partName = "Piano";
    score.staves = fixture.reading.staves;
    score.clef = ScoreClef::grand;
    score.marks = fixture.marks;
    score.texts = fixture.texts;

    using Clock = std::chrono::steady_clock;
    double layoutSeconds = 0, exportSeconds = 0, copySeconds = 0;
    std::size_t glyphs = 0, systems = 0, bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ScorePage page = ScoreLayout::layOut(fixture.reading, in);
        benchmark::DoNotOptimize(page);
        const auto laidOut = Clock::now();
        std::string document = MusicXMLExport::document(score);
        benchmark::DoNotOptimize(document);
        const auto written = Clock::now();
        ScoreReading copy = fixture.reading;
        benchmark::DoNotOptimize(copy);
        const auto copied = Clock::now();
        const double seconds = std::chrono::duration<double>(laidOut - start).count();
        state.SetIterationTime(seconds);
        layoutSeconds += seconds;
        exportSeconds += std::chrono::duration<double>(written - laidOut).count();
        copySeconds += std::chrono::duration<double>(copied - written).count();
        glyphs = page.glyphs.size();
        systems = page.systems.size();
        bytes = document.size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = n / layoutSeconds;
    state.counters["documents_per_s"] = n / exportSeconds;
    state.counters["x_document"] = layoutSeconds / exportSeconds;
    state.counters["x_copy"] = layoutSeconds / copySeconds;
    state.SetLabel(std::string(print ? "print width, multi-measure rests, " : "view width, ") +
                   std::to_string(systems) + " systems, " + std::to_string(glyphs) + " glyphs, " +
                   std::to_string(bytes / 1024) + " KiB of MusicXML");
}

}  // namespace

BENCHMARK(BM_LayOutPart)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
