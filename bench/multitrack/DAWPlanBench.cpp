// What building the playback plan costs: a session of 32 lanes and 500 clips (MIDI and
// Drummer clips, each with its own file in a real session folder) planned with an empty
// source cache the first time the library reads its files, once with the session's files
// evicted from the page cache (each written back with fdatasync, then dropped with
// posix_fadvise) and once with them in it; the reads leave the files' offline copies
// waiting, and they are stored after the plan is ready (timed apart). Then with an empty
// cache once those copies are current (a session opened again after a restart), and
// again with the cache warm, as after every edit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/common/PageCache.h"
#include "core/library/Library.h"
#include "core/library/OfflineCopies.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWSourceCache.h"
#include "core/testing/TempDir.h"

namespace {

using namespace cadrillo;
namespace fs = std::filesystem;

std::string notesFile(int seed) {
    MIDIFile file(noteTicksPerQuarter, std::nullopt, std::nullopt, {MIDIFile::Track{}});
    // Four bars of eighth-note chords: 96 notes.
    for (int i = 0; i < 32; ++i)
        for (int voice = 0; voice < 3; ++voice)
            file.tracks.front().notes.emplace_back(
                static_cast<std::uint8_t>(48 + (seed + i * 5 + voice * 4) % 36),
                QuarterNotes(i * 0.5), QuarterNotes(0.5),
                static_cast<std::uint8_t>(60 + (i + seed) % 60));
    const auto bytes = file.encoded();
    return std::string(bytes.begin(), bytes.end());
}

struct BigSession {
    testsupport::TempDir dir;
    std::shared_ptr<OfflineCopies> copies =
        std::make_shared<OfflineCopies>(dir / "copies", std::chrono::seconds(5));
    Library library{(fs::create_directories(dir / "lib"), dir / "lib"), copies,
                    std::chrono::seconds(5)};
    fs::path song = library.root() / "Demo.cwso";
    DAWSession session{UUID::random(), "Big", QuarterBPM(120), {4, 4}};
    std::unique_ptr<DAWLibraryFiles> files;

    BigSession() {
        files = std::make_unique<DAWLibraryFiles>(library, "Big", song);
        fs::create_directories(files->sessionFolder());
        for (int l = 0; l < 32; ++l) {
            const bool drummer = l % 2 == 1;
            session.lanes.emplace_back(
                UUID::random(), drummer ? DAWLaneKind::drummer : DAWLaneKind::instrument,
                "Lane " + std::to_string(l),
                drummer ? InstrumentPreset::standardKit : InstrumentPreset::grandPiano, 0, false,
                false);
        }
        for (int c = 0; c < 500; ++c) {
            const DAWLane& lane = session.lanes[static_cast<std::size_t>(c % 32)];
            const bool drummer = lane.kind == DAWLaneKind::drummer;
            const std::string name = "clip " + std::to_string(c) + (drummer ? ".drums" : ".mid");
            std::string bytes;
            if (drummer) {
                DAWDrumsContent content;
                content.name = "A";
                content.bars = 4;
                content.settings.seed = static_cast<std::uint32_t>(c);
                bytes = content.fileData(session.timeSignature);
            } else {
                bytes = notesFile(c);
            }
            testsupport::writeFile(files->sessionFolder() / name, bytes);
            session.clips.emplace_back(UUID::random(), lane.id, QuarterNotes(16.0 * (c / 32)),
                                       QuarterNotes(16), QuarterNotes(0), 1, 0, name, std::nullopt);
        }
    }
};

// A library whose offline copies are still to be taken, over the same files.
struct FirstRead {
    Library library;
    DAWLibraryFiles files;

    FirstRead(const BigSession& big, const fs::path& copies)
        : library(big.library.root(),
                  std::make_shared<OfflineCopies>(copies, std::chrono::seconds(5)),
                  std::chrono::seconds(5)),
          files(library, "Big", big.song, DAWLibraryFiles::Copies::leftWaiting) {}
};

void BM_PlanBuildEmptyAndWarmCache(benchmark::State& state) {
    BigSession big;
    double firstCold = 0, firstWarm = 0, slowestFirst = 0, copying = 0, cold = 0, warm = 0;
    std::size_t events = 0;
    int round = 0;
    const auto ms = [](auto from, auto to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    for (auto _ : state) {
        std::unique_ptr<FirstRead> read;
        for (const bool fromDisk : {true, false}) {
            state.PauseTiming();
            const auto copiesFolder = big.dir / ("copies " + std::to_string(++round));
            read = std::make_unique<FirstRead>(big, copiesFolder);
            if (fromDisk) benchsupport::evict(benchsupport::filesBelow(big.files->sessionFolder()));
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            DAWSourceCache firstCache;
            const DAWPlan firstPlan = DAWPlan::build(big.session, read->files, {}, firstCache);
            const auto t1 = std::chrono::steady_clock::now();
            // The copies the reads left waiting, once the plan is ready.
            read->library.storeWaitingCopies();
            const auto t2 = std::chrono::steady_clock::now();
            (fromDisk ? firstCold : firstWarm) += ms(t0, t1);
            slowestFirst = std::max(slowestFirst, ms(t0, t1));
            copying += ms(t1, t2);
            if (!firstPlan.unreadableClips.empty()) state.SkipWithError("a clip did not read");
            if (read->library.offline()->state().entries.size() != big.session.clips.size())
                state.SkipWithError("the clips' offline copies were not all made");
            state.PauseTiming();
            if (fromDisk) std::filesystem::remove_all(copiesFolder);
            state.ResumeTiming();
        }
        const auto t2 = std::chrono::steady_clock::now();
        DAWSourceCache cache;
        const DAWPlan coldPlan = DAWPlan::build(big.session, read->files, {}, cache);
        const auto t3 = std::chrono::steady_clock::now();
        const DAWPlan warmPlan = DAWPlan::build(big.session, read->files, {}, cache);
        const auto t4 = std::chrono::steady_clock::now();
        cold += ms(t2, t3);
        warm += ms(t3, t4);
        events = warmPlan.events.size();
        benchmark::DoNotOptimize(coldPlan);
        if (!coldPlan.unreadableClips.empty()) state.SkipWithError("a clip did not read");
        state.PauseTiming();
        std::filesystem::remove_all(read->library.offline()->folder());
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["first_read_cold_ms"] = firstCold / n;
    state.counters["first_read_warm_ms"] = firstWarm / n;
    state.counters["first_read_slowest_ms"] = slowestFirst;
    state.counters["copies_after_ms"] = copying / (2 * n);
    state.counters["empty_cache_ms"] = cold / n;
    state.counters["warm_cache_ms"] = warm / n;
    state.counters["limit_ms"] = 500;
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_PlanBuildEmptyAndWarmCache)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
