// Reading and writing a song record the size of a busy song (300 takes with their chord
// and lyric timelines, 40 parts): the typed record to text and back through the
// library's writer and reader, against nlohmann's own dump and parse of the same value
// in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/common/RatioReporter.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

using namespace cadrillo;

namespace {

// Everything in the record is fixed or derived from the loop counters, so each run measures the
// same text. The bulk is in the takes: 300 of them with 24 chords, 12 lyric lines and 200 beat
// times each make 7,200 chords, 3,600 lines and 60,000 beat times.
JSONValue makeBigSongRecord() {
    JSONObject song;
    song["id"] = stableUUID("song").text();
    song["title"] = "A Song With Many Takes";
    song["bpm"] = 96;
    song["status"] = "recording";
    song["timeSignature"] = JSONObject{{"beats", 4}, {"unit", 4}};
    JSONArray takes;
    for (int i = 0; i < 300; ++i) {
        JSONArray chords, lyrics, beats;
        for (int c = 0; c < 24; ++c)
            chords.push_back(
                JSONObject{{"chord", "Am7"}, {"start", c * 2.0}, {"end", c * 2.0 + 2}});
        for (int l = 0; l < 12; ++l)
            lyrics.push_back(
                JSONObject{{"line", "A line of the song " + std::to_string(l)},
                           {"start", l * 4.0 + 0.25},
                           {"end", l * 4.0 + 3.5},
                           {"words", JSONArray{l * 4.0 + 0.25, l * 4.0 + 1.125, l * 4.0 + 2.375}}});
        // 0.625 seconds is one beat at the record's 96 BPM (60 / 96), so the last of the 200 times
        // is 124.375.
        for (int b = 0; b < 200; ++b)
            beats.push_back(b * 0.625);
        // Every seventh take is starred, starting with the first, which makes 43 of the 300.
        takes.push_back(JSONObject{{"id", stableUUID("take" + std::to_string(i)).text()},
                                   {"file", "Take " + std::to_string(i + 1) + ".m4a"},
                                   {"title", "Take " + std::to_string(i + 1)},
                                   {"createdAt", "2024-05-01T12:00:00Z"},
                                   {"starred", i % 7 == 0},
                                   {"bpm", 96.0},
                                   {"chordTimeline", chords},
                                   {"lyricTimeline", lyrics},
                                   {"beats", JSONObject{{"times", beats}, {"barOne", 1}}}});
    }
    song["takes"] = takes;
    JSONArray parts;
    for (int i = 0; i < 40; ++i)
        parts.push_back(JSONObject{{"id", stableUUID("part" + std::to_string(i)).text()},
                                   {"file", "Part " + std::to_string(i + 1) + ".mid"},
                                   {"title", "Part " + std::to_string(i + 1)},
                                   {"preset", "grandPiano"},
                                   {"bars", 8}});
    song["parts"] = parts;
    return JSONValue(song);
}

// Built on the first call and kept for the whole run. The first call has to come before the
// timings, or one benchmark would pay for making the record; main sees to that.
const SongMeta& typedRecord() {
    static const SongMeta meta = SongMeta::fromJSON(makeBigSongRecord());
    return meta;
}

// Encoded from the typed record and not from the raw value, so the text holds what the library
// itself writes. Both readers parse this same string.
const std::string& recordText() {
    static const std::string text = makeLibraryJSONEncoder().encode(typedRecord().toJSON());
    return text;
}

// Times the direct way from the typed record to text, with no call to toJSON here. The byte count
// is taken after the loop and adds nothing to the time.
void writeTyped(benchmark::State& state) {
    for (auto _ : state) {
        auto text = encodeRecord(typedRecord());
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(recordText().size());
}

// The record made into a value first, then the value printed.
void writeThroughValue(benchmark::State& state) {
    for (auto _ : state) {
        auto text = makeLibraryJSONEncoder().encode(typedRecord().toJSON());
        benchmark::DoNotOptimize(text);
    }
}

// The parse happens once, ahead of the loop, so only the dump is timed. Indenting by 2 makes
// nlohmann print line breaks and spaces too, not the compact form.
void writeNlohmann(benchmark::State& state) {
    const nlohmann::json document = nlohmann::json::parse(recordText());
    for (auto _ : state) {
        auto text = document.dump(2);
        benchmark::DoNotOptimize(text);
    }
}

// Goes the whole way, from text to a value and from there to a SongMeta, while the nlohmann
// counterpart stops at the parsed value. The ratio therefore includes the typed conversion.
void readTyped(benchmark::State& state) {
    for (auto _ : state) {
        SongMeta meta = SongMeta::fromJSON(makeLibraryJSONDecoder().decode(recordText()));
        benchmark::DoNotOptimize(meta);
    }
}

void readNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(recordText());
        benchmark::DoNotOptimize(document);
    }
}

}  // namespace

// The names set here are the strings main passes to compare, so renaming a benchmark means
// changing them there too.
BENCHMARK(writeTyped)->Name("write/song record")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(writeThroughValue)
    ->Name("write/through the value")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(writeNlohmann)->Name("write/nlohmann dump")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readTyped)->Name("read/song record")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readNlohmann)->Name("read/nlohmann parse")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Besides telling the size, this line makes the record and its text before any benchmark runs.
    std::printf("song record: %zu takes, %zu bytes\n", typedRecord().takes.size(),
                recordText().size());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A NaN is not equal to itself, so the test below prints a line only when both times are real
    // numbers. With 3 ms against 2 ms the ratio is 1.50; above 1 means the typed record is slower.
    auto compare = [&](const char* what, const char* ours, const char* theirs) {
        const double a = reporter.time(ours), b = reporter.time(theirs);
        if (a == a && b == b)
            std::printf("%s: typed record %.2f ms, nlohmann %.2f ms, ratio %.2f\n", what, a, b,
                        a / b);
    };
    compare("write", "write/song record", "write/nlohmann dump");
    // Measured against the same nlohmann dump as the line before, so the two write ratios can be
    // compared directly.
    compare("write through the value", "write/through the value", "write/nlohmann dump");
    compare("read", "read/song record", "read/nlohmann parse");
    benchmark::Shutdown();
    return 0;
}
