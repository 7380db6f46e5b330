// The main thread's share of one piano-roll edit of a part's notes, committed (the MIDI
// file written, the undo step recorded, and whatever the edit leaves queued for the main
// thread run), over generated libraries of 500 and 5,000 songs, each beside a full load of
// the same library in the same run. Times are the main thread's own processor time. The
// edit should not grow with the library, where a full load does.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "app/audio/ClickEngine.h"
#include "app/audio/MetronomeModel.h"
#include "app/audio/SoundLoader.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartsModel.h"
#include "bench/app-library/OpenedLibrary.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/library/SongParts.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

using namespace benchsupport;

std::vector<PartNote> phrase(double offset) {
    std::vector<PartNote> notes;
    for (int i = 0; i < 64; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(48 + i % 24), QuarterNotes(offset + i * 0.5),
                           QuarterNotes(0.5), 90);
    return notes;
}

// A generated library opened by the controller, its first song's first part given real
// notes, and the parts model over it with a silent click.
struct OpenLibrary : OpenedLibrary {
    explicit OpenLibrary(int projects) : OpenedLibrary(projects) {
        const SongNode first = *models->model.snapshot().allSongs().front();
        songID = first.id();
        partID = first.parts().front().id;
        Library handle = *models->model.library();
        // The generated file is no MIDI file: its events are not read.
        SongParts(handle).savePartNotes(phrase(0), std::vector<ControllerEvent>{},
                                        first.parts().front(), first.url);
        metronome = std::make_unique<MetronomeModel>(defaults, ClickEngine::offline());
        parts = std::make_unique<PartsModel>(models->model, models->records, *metronome,
                                             InstrumentEngine::Sounds{loader, {}});
    }
    ~OpenLibrary() {
        parts.reset();
        metronome.reset();
        models.reset();
    }

    const SongNode& song() const { return *models->model.snapshot().song(songID); }
    InstrumentPart part() const {
        for (const InstrumentPart& p : song().parts())
            if (p.id == partID) return p;
        return {};
    }

    SoundLoader loader{std::filesystem::path()};
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<PartsModel> parts;
    UUID songID;
    UUID partID;
};

void rollEdit(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    // Read once, as the open roll has it.
    open.parts->notes(open.part(), open.song());
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double start = mainThreadSeconds();
        open.parts->applyEdit(phrase(odd ? 0.25 : 0), {0}, "Move Notes", open.part(), open.song());
        QCoreApplication::processEvents();
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
    state.counters["reads"] = static_cast<double>(open.parts->fileReads(open.partID));
}

}  // namespace

// 10 projects: 500 songs; 100 projects: 5,000 songs.
BENCHMARK(fullLoad<OpenLibrary>)
    ->Name("full load")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rollEdit)
    ->Name("roll edit")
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
        const double edit = reporter.time(std::string("roll edit/") + size);
        std::printf("%s songs: full load %.2f ms; roll edit %.3f ms (%.1f%% of it)\n",
                    std::string(size) == "10" ? "500" : "5000", load, edit, 100 * edit / load);
    }
    benchmark::Shutdown();
    return 0;
}
