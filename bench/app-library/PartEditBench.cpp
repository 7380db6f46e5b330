// The main thread's share of one piano-roll edit of a part's notes, committed (the MIDI
// file written, the undo step recorded, and whatever the edit leaves queued for the main
// thread run), of one drum step toggled, one tab fret typed and one move of a take's bar
// one, over generated libraries of 500 and 5,000 songs, each beside a full load of the
// same library in the same run. Times are the main thread's own processor time; the
// drum, tab and bar-one rows also count the adoption of the reload each leaves running in
// the background. No edit should grow with the library, where a full load does.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "app/audio/SoundLoader.h"
#include "app/drums/DrumsModel.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsModel.h"
#include "app/tabs/TabCommand.h"
#include "app/tabs/TabsModel.h"
#include "app/takes/TakesBeats.h"
#include "bench/app-library/OpenedLibrary.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/drums/DrumParts.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/tabs/TabParts.h"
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

// A beat every half second for a minute, bar one on the fifth: found, not the click's.
BeatMap steadyBeats() {
    BeatMap map;
    for (int i = 0; i < 120; ++i)
        map.times.push_back(Seconds(0.5 * i));
    map.barOne = 4;
    return map;
}

// A generated library opened by the controller, its first song's first part given real
// notes, a drum part, a guitar tab and beats on its first take added; the parts, drum
// parts and tabs models over it with a silent click, and the takes' beats.
struct OpenLibrary : OpenedLibrary {
    explicit OpenLibrary(int projects) : OpenedLibrary(projects) {
        const SongNode first = *models->model.snapshot().allSongs().front();
        songID = first.id();
        partID = first.parts().front().id;
        takeID = first.takes().front().id;
        Library handle = *models->model.library();
        // The generated file is no MIDI file: its events are not read.
        SongParts(handle).savePartNotes(phrase(0), std::vector<ControllerEvent>{},
                                        first.parts().front(), first.url);
        drumPartID = DrumParts(handle).createDrumPart(first.url, false, 7).id;
        tabID = TabParts(handle).createTabPart(false, first.url).id;
        SongTakes(handle).updateTake(takeID, first.url,
                                     [](Take& take) { take.beats = steadyBeats(); });
        loadLibraryNow(models->model);
        metronome = std::make_unique<MetronomeModel>(defaults, ClickEngine::offline());
        parts = std::make_unique<PartsModel>(models->model, models->records, *metronome,
                                             InstrumentEngine::Sounds{loader, {}});
        drums = std::make_unique<DrumsModel>(models->model, *parts);
        tabs = std::make_unique<TabsModel>(models->model, *parts);
        beats = std::make_unique<TakesBeats>(models->model);
    }
    ~OpenLibrary() {
        beats.reset();
        tabs.reset();
        drums.reset();
        parts.reset();
        metronome.reset();
        models.reset();
    }

    const SongNode& song() const { return *models->model.snapshot().song(songID); }
    InstrumentPart part(const UUID& id) const {
        for (const InstrumentPart& p : song().parts())
            if (p.id == id) return p;
        return {};
    }
    InstrumentPart part() const { return part(partID); }
    TabPartRef tab() const {
        for (const TabPartRef& ref : song().meta.tabs)
            if (ref.id == tabID) return ref;
        return {};
    }
    Take take() const {
        for (const Take& t : song().takes())
            if (t.id == takeID) return t;
        return Take{};
    }
    // Until the reloads the last edit began have been adopted on the main thread.
    void settle() const {
        runUntil([this] { return models->model.reloadsRunning() == 0; });
        QCoreApplication::processEvents();
    }

    SoundLoader loader{std::filesystem::path()};
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<PartsModel> parts;
    std::unique_ptr<DrumsModel> drums;
    std::unique_ptr<TabsModel> tabs;
    std::unique_ptr<TakesBeats> beats;
    UUID songID;
    UUID partID;
    UUID drumPartID;
    UUID tabID;
    UUID takeID;
};

void rollEdit(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    // Read once, as the open roll has it.
    open.parts->notes(open.part(), open.song());
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double start = mainThreadSeconds();
        open.parts->applyEdit(phrase(odd ? 0.25 : 0), {0}, "Move Notes", open.part().id,
                              open.song().id());
        QCoreApplication::processEvents();
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
    state.counters["reads"] = static_cast<double>(open.parts->fileReads(open.partID));
}

// Times `edit(odd)` and the settling after it, every other call with `odd` set, so that
// each call changes what the last one stored.
template <class Edit>
void timeEdits(benchmark::State& state, const OpenLibrary& open, Edit edit) {
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double start = mainThreadSeconds();
        edit(odd);
        open.settle();
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
}

void drumStep(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    const TimeSignature meter = open.song().meta.timeSignature;
    // Read once, as the open grid has it.
    open.drums->machine(open.part(open.drumPartID), open.song());
    timeEdits(state, open, [&](bool odd) {
        const DrumStep step = odd ? DrumStep::accent : DrumStep::off;
        open.drums->change(open.part(open.drumPartID), open.song(), "Step", [&](DrumMachine& m) {
            m.setStep("A", DrumVoice::kick, 2, step, meter);
        });
    });
}

void tabFret(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    // Read once, as the open tab has it.
    open.tabs->state(open.tab(), open.song());
    // Each digit a minute after the last, so none joins the one before into a larger fret.
    Seconds now{0};
    timeEdits(state, open, [&](bool odd) {
        now += Seconds(60);
        open.tabs->run(TabCommand::digit(odd ? 3 : 5), open.tab(), open.song(), now);
    });
}

void barOneMove(benchmark::State& state) {
    OpenLibrary& open = openedLibrary<OpenLibrary>(static_cast<int>(state.range(0)));
    timeEdits(state, open,
              [&](bool odd) { open.beats->moveBarOne(open.take(), open.song(), odd ? 1 : -1); });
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
// Fewer: each leaves a reload of the whole library running in the background.
BENCHMARK(drumStep)
    ->Name("drum step")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tabFret)
    ->Name("tab fret")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(barOneMove)
    ->Name("bar one")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"10", "100"}) {
        const double load = reporter.time(std::string("full load/") + size);
        std::printf("%s songs: full load %.2f ms", std::string(size) == "10" ? "500" : "5000",
                    load);
        for (const char* row : {"roll edit", "drum step", "tab fret", "bar one"}) {
            const double edit = reporter.time(std::string(row) + "/" + size);
            std::printf("; %s %.3f ms (%.1f%% of it)", row, edit, 100 * edit / load);
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
