// The main thread's share of a header edit and of a search keystroke over generated
// libraries of 500 and 5,000 songs, each beside a full load of the same library in the
// same run. Times are the main thread's own processor time (waiting for the loading
// thread costs it nothing): from the tempo typed into the song header until the song page
// has the changed song, and from a search text set until its hits are back. Neither should
// grow with the library, where a full load does.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "app/library/LibraryModels.h"
#include "app/song/SongHeaderModel.h"
#include "app/song/SongPageModel.h"
#include "bench/app-library/OpenedLibrary.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

using namespace benchsupport;

// A generated library opened by the controller, with the page of its first song as the
// detail pane keeps it: handed the song from every new snapshot.
struct OpenLibrary : OpenedLibrary {
    explicit OpenLibrary(int projects) : OpenedLibrary(projects) {
        const SongNode& first = *models->model.snapshot().allSongs().front();
        songID = first.id();
        page = std::make_unique<SongPageModel>(*models, first, nullptr, nullptr);
        QObject::connect(&models->model, &AppModel::snapshotChanged, page.get(), [this] {
            if (const SongNode* song = models->model.snapshot().song(songID)) page->setSong(*song);
        });
    }
    ~OpenLibrary() {
        page.reset();
        models.reset();
    }

    std::unique_ptr<SongPageModel> page;
    UUID songID;
};

void headerEdit(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    int tempo = 60;
    QElapsedTimer wall;
    double wallMilliseconds = 0;
    for (auto _ : state) {
        tempo = tempo == 60 ? 61 : 60;
        wall.start();
        const double start = mainThreadSeconds();
        SongHeaderModel(*open.page).commitBPM(QString::number(tempo));
        runUntil([&] { return open.page->song().meta.bpm == MeterBPM(tempo); });
        state.SetIterationTime(mainThreadSeconds() - start);
        wallMilliseconds += static_cast<double>(wall.nsecsElapsed()) / 1e6;
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
    // Until the page shows the change, loading thread included.
    state.counters["wall_ms"] =
        benchmark::Counter(wallMilliseconds, benchmark::Counter::kAvgIterations);
}

void searchKeystroke(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    LibrarySelection& selection = open.models->selection;
    const auto search = [&](const char* text) {
        selection.setSearchText(QString::fromLatin1(text));
        const auto future = selection.searchResults();
        runUntil([&] { return future.isFinished(); });
        return future.result() ? future.result()->size() : 0;
    };
    // The index is built by the first search and kept.
    search("song");
    // The titles of the last two songs, which no other title holds at either size: the
    // same hits whatever the library's size.
    const std::string last = "song " + std::to_string(open.library.songs - 1);
    const std::string beforeLast = "song " + std::to_string(open.library.songs - 2);
    std::size_t hits = 0;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double start = mainThreadSeconds();
        hits = search(odd ? last.c_str() : beforeLast.c_str());
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
    state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace

// 10 projects: 500 songs; 100 projects: 5,000 songs.
BENCHMARK(fullLoad<OpenLibrary>)
    ->Name("full load")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Counted, not timed, runs: each edit waits for a background load, which the main
// thread's time leaves out.
BENCHMARK(headerEdit)
    ->Name("header edit")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystroke)
    ->Name("search keystroke")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"10", "100"}) {
        const double load = reporter.time(std::string("full load/") + size);
        const double edit = reporter.time(std::string("header edit/") + size);
        const double key = reporter.time(std::string("search keystroke/") + size);
        std::printf(
            "%s songs: full load %.2f ms; header edit %.3f ms (%.1f%% of it); "
            "search keystroke %.3f ms (%.1f%%)\n",
            std::string(size) == "10" ? "500" : "5000", load, edit, 100 * edit / load, key,
            100 * key / load);
    }
    benchmark::Shutdown();
    return 0;
}
