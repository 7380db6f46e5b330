// Loading a library of 100 projects with 5 albums of 10 songs each (5,000 songs, every
// one with takes, parts and texts), against reading every file of the same folder once
// without parsing, in the same run. The ratio is what the load costs beyond touching
// the bytes: listing, decoding records and checklists, ordering and coordination.
// Take files are small stand-ins: real recordings would only make the plain read slower.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

constexpr int projectCount = 100;
constexpr int albumsPerProject = 5;
constexpr int songsPerAlbum = 10;
constexpr int songCount = projectCount * albumsPerProject * songsPerAlbum;

void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string lyrics(int n) {
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "Verse line " + std::to_string(line) + " of song " + std::to_string(n) +
                ", with the words that go here\n";
    return text;
}

struct GeneratedLibrary {
    testsupport::TempDir dir;
    std::size_t fileCount = 0;
    std::size_t byteCount = 0;

    GeneratedLibrary() {
        const std::string checklist =
            "# Song checklist\n- [x] Lyrics\n- [x] Melody\n- [ ] Demo\n- [ ] Mix\n- [ ] Master\n";
        const std::string takeBytes(256, '\0');
        const std::string midiBytes = "MThd" + std::string(120, '\x01');
        int songNumber = 0;
        for (int p = 0; p < projectCount; ++p) {
            const fs::path project =
                testsupport::packageFolder<ProjectMeta>(dir.path(), "Project " + std::to_string(p));
            fs::create_directories(project);
            ProjectMeta projectMeta(UUID::random(), "Project " + std::to_string(p));
            for (int a = 0; a < albumsPerProject; ++a) {
                const fs::path album =
                    testsupport::packageFolder<AlbumMeta>(project, "Album " + std::to_string(a));
                fs::create_directories(album);
                AlbumMeta albumMeta(UUID::random(), "Album " + std::to_string(a));
                for (int s = 0; s < songsPerAlbum; ++s, ++songNumber) {
                    const std::string title = "Song " + std::to_string(songNumber);
                    const fs::path song = testsupport::packageFolder<SongMeta>(album, title);
                    const fs::path takes = song / LibraryLayout::takesFolderName;
                    const fs::path parts = song / LibraryLayout::partsFolderName;
                    fs::create_directories(takes);
                    fs::create_directories(parts);
                    SongMeta meta(UUID::random(), title);
                    meta.bpm = 90 + s;
                    meta.key = "A minor";
                    for (int t = 1; t <= 3; ++t) {
                        const std::string file = "Take " + std::to_string(t) + ".m4a";
                        meta.takes.emplace_back(UUID::random(), file, "Take " + std::to_string(t),
                                                std::chrono::system_clock::now());
                        put(takes / file, takeBytes);
                    }
                    meta.currentTakeID = meta.takes.back().id;
                    for (const char* name : {"Bass", "Keys"}) {
                        const std::string file =
                            std::string(name) + "." + std::string(LibraryLayout::midiExtension);
                        meta.parts.emplace_back(UUID::random(), name, file);
                        put(parts / file, midiBytes);
                        put(parts / LibraryLayout::partSidecarName(file), "{}\n");
                    }
                    testsupport::writeRecord(song, meta);
                    put(song / LibraryLayout::checklistFileName, checklist);
                    put(song / "lyrics.txt", lyrics(songNumber));
                    put(song / "chords.txt", "Am F C G\nAm F C G\n");
                    albumMeta.trackOrder.push_back(meta.id);
                }
                testsupport::writeRecord(album, albumMeta);
                put(album / LibraryLayout::checklistFileName, checklist);
                projectMeta.albumOrder.push_back(albumMeta.id);
            }
            testsupport::writeRecord(project, projectMeta);
            put(project / LibraryLayout::songChecklistTemplateFileName, checklist);
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file()) {
                ++fileCount;
                byteCount += entry.file_size();
            }
    }
};

GeneratedLibrary& generated() {
    static GeneratedLibrary library;
    return library;
}

void libraryLoad(benchmark::State& state) {
    const Library library(generated().dir.path(), nullptr, std::chrono::seconds(2));
    for (auto _ : state) {
        LibrarySnapshot snapshot = LibraryLoad(library).load();
        if (snapshot.allSongs().size() != songCount || !snapshot.warnings.empty())
            state.SkipWithError("the load did not find every song");
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["songs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * songCount), benchmark::Counter::kIsRate);
}

void plainRead(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& entry : fs::recursive_directory_iterator(generated().dir.path())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            benchmark::DoNotOptimize(bytes);
        }
    state.counters["songs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * songCount), benchmark::Counter::kIsRate);
}

// Keeps each run's time per iteration so the two can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> milliseconds;
};

}  // namespace

BENCHMARK(libraryLoad)
    ->Name("load/Library")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(plainRead)
    ->Name("load/plain read")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("library: %d songs, %zu files, %zu bytes\n", songCount, generated().fileCount,
                generated().byteCount);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.milliseconds;
    const std::string load = "load/Library/iterations:3/real_time";
    const std::string plain = "load/plain read/iterations:3/real_time";
    if (t.contains(load) && t.contains(plain))
        std::printf(
            "load %d songs: %.1f ms (%.0f songs/s); plain read of every file: %.1f ms; "
            "ratio %.2f\n",
            songCount, t[load], songCount / (t[load] / 1000.0), t[plain], t[load] / t[plain]);
    benchmark::Shutdown();
    return 0;
}
