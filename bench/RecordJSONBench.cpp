// Reading and writing a song record the size of a busy song: 300 takes and 40 parts.

#include <benchmark/benchmark.h>

#include "core/model/LibraryJSON.h"
#include "core/model/UUID.h"

using namespace cadrillo;

namespace {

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
            lyrics.push_back(JSONObject{{"line", l}, {"start", l * 4.0}, {"end", l * 4.0 + 3.5}});
        for (int b = 0; b < 200; ++b)
            beats.push_back(b * 0.625);
        takes.push_back(JSONObject{{"id", stableUUID("take" + std::to_string(i)).text()},
                                   {"file", "Take " + std::to_string(i + 1) + ".m4a"},
                                   {"title", "Take " + std::to_string(i + 1)},
                                   {"createdAt", "2024-05-01T12:00:00Z"},
                                   {"starred", i % 7 == 0},
                                   {"bpm", 96.0},
                                   {"chordTimeline", chords},
                                   {"lyricTimeline", lyrics},
                                   {"beats", JSONObject{{"times", beats}, {"downbeat", 0}}}});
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

void BM_WriteSongRecord(benchmark::State& state) {
    auto record = makeBigSongRecord();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = makeLibraryJSONEncoder().encode(record);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSongRecord)->Unit(benchmark::kMillisecond);

void BM_ReadSongRecord(benchmark::State& state) {
    auto text = makeLibraryJSONEncoder().encode(makeBigSongRecord());
    for (auto _ : state)
        benchmark::DoNotOptimize(makeLibraryJSONDecoder().decode(text));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadSongRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
