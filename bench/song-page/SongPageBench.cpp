// How long the main thread is held when a song's page opens in the application as main()
// builds it (its main window shown, on the offscreen platform unless QT_QPA_PLATFORM names
// another, its settings in a file of their own, written as the application writes them), and
// when the Record button of that page's Takes card is pressed and pressed again to stop,
// over a private sound server: the longest gap of a millisecond timer on the main thread,
// from the song's selection until the page has shown everything it read and the pool is
// quiet, and from each press until the take runs (until it is put away, for the stop) and
// 100 ms more. The selection and the presses are made from the event loop, as a click is, so
// that what they do and the repaint that follows fall in one gap, as a user waits for both.
// The song has three takes, a piano part, a drum part, lyrics and chords of a whole song,
// its checklist and a multitrack session. A drum part's page, an album's page (eight songs
// and cover art) and its project's page are timed the same way, each from another song's
// page. Each is timed on a quiet machine and with every core busy with a spinning program
// beside it. The process's first Record, the first to open a stream of the sound server, is
// reported on its own too (first_press_hold_ms, in the run that makes it).
// Targets: the opening of a song's, an album's and a project's page, the first Record and
// every other press hold the main thread at most 16 ms on a quiet machine; Record and Stop
// at most 50 ms with every core busy, in every run.

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/SettingsDefaults.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/DetailView.h"
#include "app/metronome/MetronomeModel.h"
#include "app/pages/AlbumView.h"
#include "app/pages/ProjectView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/RecordingControls.h"
#include "app/testing/Heartbeat.h"
#include "app/window/LibraryRootView.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/testing/BusyCores.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::Heartbeat;
namespace fs = std::filesystem;

namespace {

std::string songText(const std::string& line, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i % 8 == 0) text += "[Verse " + std::to_string(i / 8 + 1) + "]\n";
        text += line + " " + std::to_string(i) + "\n";
    }
    return text;
}

// Cover art as a user's is: a photo-sized picture of many colours.
void writeArt(const fs::path& file) {
    QImage art(1600, 1600, QImage::Format_RGB32);
    QPainter painter(&art);
    QLinearGradient sky(0, 0, 1600, 1600);
    sky.setColorAt(0, QColor(200, 90, 40));
    sky.setColorAt(1, QColor(30, 60, 160));
    painter.fillRect(art.rect(), sky);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * 37 % 1500, i * 53 % 1500, 100, 100, QColor::fromHsv(i * 9, 200, 220));
    painter.end();
    art.save(QString::fromStdString(file.string()), "JPG", 90);
}

// The song "Song" of the project "Band" with all a worked-on song has, a second song to
// select between its opens, and the album "Record" of the project with eight songs and its
// art, in the application with its window shown.
struct Studio {
    testsupport::PrivatePulseAudio server;
    testsupport::TempDir dir;
    // The store main() makes, on a file of this folder's: a write that waits on the disk
    // shows in the holds.
    SettingsDefaults defaults{
        QString::fromStdString((dir / ".config" / "cadrillo.app" / "Cadrillo.conf").string())};
    std::unique_ptr<CadrillworkApp> app;
    UUID songID;
    UUID otherID;
    UUID drumsID;
    UUID projectID;
    UUID albumID;

    Studio() {
        server.waitUntilSettled(testsupport::PrivatePulseAudio::firstSink);
        RecordingInputChoice::save(
            defaults, RecordingInput{
                          std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", {}});
        makeLibrary();
        LibraryRootView::install();
        // As the application's own start makes them: art is read, lyric sheets are drawn.
        AppModel::Services services = CadrillworkApp::applicationServices(defaults);
        services.applicationData = dir / "data";
        services.workFolder = dir / "work";
        app = std::make_unique<CadrillworkApp>(defaults, std::move(services));
        MetronomeModel& metronome = app->delegate().metronome();
        MetronomeSettings settings = metronome.settings();
        settings.countInBars = 0;
        metronome.setSettings(settings);
        MainWindow& window = app->mainWindow();
        window.resize(1300, 900);
        window.show();
        const QFuture<void> opened = models().opening.open(dir / "Lib", false);
        while (!opened.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }
    ~Studio() {
        models().selection.setSelection(SidebarItem::song(otherID));
        settle();
        app.reset();
    }

    void makeLibrary() {
        Library library(dir / "Lib", nullptr, AppModel::readTimeout);
        PackageFolders folders(library);
        folders.createStandardFolders();
        const auto band = folders.createProject("Band");
        projectID = library.readMeta<ProjectMeta>(band).meta.id;
        const auto song = folders.createSong("Song", band, std::nullopt);
        const auto other = folders.createSong("Other", band, std::nullopt);
        otherID = library.readMeta<SongMeta>(other).meta.id;
        makeAlbum(library, folders, band);
        library.writeText(songText("words of a line that a singer sings", 64), "lyrics.md", song);
        library.writeText(songText("G  D/F#  Em  C", 64), "chords.md", song);
        SongTakes takes(library);
        for (int t = 1; t <= 3; ++t) {
            const fs::path wav = dir / ("take" + std::to_string(t) + ".wav");
            testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", wav.string(), "synth",
                                  "20", "sine", std::to_string(220 * t)});
            takes.addTake(Take(UUID::random(), "", "Take " + std::to_string(t), Date()), wav, song);
        }
        SongParts parts(library);
        const InstrumentPart keys = parts.createPart("Keys", InstrumentPreset::grandPiano, song);
        std::vector<PartNote> notes;
        for (int n = 0; n < 256; ++n)
            notes.emplace_back(static_cast<std::uint8_t>(48 + n % 24), QuarterNotes(n * 0.5),
                               QuarterNotes(0.5), 90);
        parts.savePartNotes(notes, std::nullopt, keys, song);
        drumsID = DrumParts(library).createDrumPart(song, false, 7).id;
        DAWLibraryFiles::createSession(library, "Session", song);
        library.updateMeta<SongMeta>(song, [](SongMeta& meta) {
            meta.bpm = MeterBPM(120);
            meta.sectionOrder = {"lyrics", "chords", "checklist", "takes", "parts"};
        });
        songID = library.readMeta<SongMeta>(song).meta.id;
    }

    void makeAlbum(Library& library, PackageFolders& folders, const fs::path& band) {
        const auto album = folders.createAlbum("Record", band);
        writeArt(dir / "art.jpg");
        folders.setArt<AlbumMeta>(dir / "art.jpg", album);
        for (int n = 1; n <= 8; ++n) {
            const auto track = folders.createSong("Track " + std::to_string(n), band, album);
            library.writeText(songText("a line of track " + std::to_string(n), 32), "lyrics.md",
                              track);
            library.updateMeta<SongMeta>(
                track, [n](SongMeta& meta) { meta.status = static_cast<SongStatus>(n % 6); });
        }
        albumID = library.readMeta<AlbumMeta>(album).meta.id;
    }

    LibraryModels& models() const { return app->delegate().models(); }
    // What the takes model said went wrong, for a benchmark that can't go on.
    std::string failure() const {
        const auto message = takes().errorMessage();
        return message
                   ? message->toStdString()
                   : "phase " + std::to_string(static_cast<int>(takes().phase())) + ", " +
                         std::to_string(models().model.snapshot().song(songID)->takes().size()) +
                         " takes";
    }
    TakesModel& takes() const { return app->delegate().takes(); }
    DetailView* detail() const {
        auto* root = app->mainWindow().findChild<LibraryRootView*>();
        return root ? root->detail() : nullptr;
    }
    SongView* songPage() const {
        DetailView* pane = detail();
        return pane ? qobject_cast<SongView*>(pane->page()) : nullptr;
    }
    // Until the pool is quiet and what it handed back has run.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            models().model.pool().waitForDone();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
};

std::unique_ptr<Studio> made;

Studio& studio() {
    if (!made) made = std::make_unique<Studio>();
    return *made;
}

// Runs the event loop in steps of a few milliseconds for that long.
void runFor(Heartbeat& beat, std::chrono::milliseconds time) {
    beat.runUntil([] { return false; }, time, 5ms);
}

// Runs the event loop in steps of a few milliseconds until `done`, then `after` more.
bool runUntil(Heartbeat& beat, const std::function<bool()>& done,
              std::chrono::milliseconds after = 0ms) {
    if (!beat.runUntil(done, 20s, 5ms)) return false;
    if (after > 0ms) runFor(beat, after);
    return true;
}

// Runs `step` from the event loop, as the window runs a click.
void fromTheLoop(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

bool poolQuiet(Studio& s) {
    return s.models().model.pool().activeThreadCount() == 0 &&
           QThreadPool::globalInstance()->activeThreadCount() == 0;
}

void report(benchmark::State& state, const std::string& name, std::vector<double> holds) {
    std::sort(holds.begin(), holds.end());
    state.counters[name + "_longest_ms"] = holds.empty() ? 0 : holds.back();
    state.counters[name + "_median_ms"] = holds.empty() ? 0 : holds[holds.size() / 2];
}

// The page opened from another song's, until it is whole and nothing runs for it.
void openPage(benchmark::State& state, const SidebarItem& item,
              const std::function<bool(Studio&)>& shown) {
    Studio& s = studio();
    std::optional<testsupport::BusyCores> busy;
    if (state.range(0)) busy.emplace();
    Heartbeat heartbeat;
    std::vector<double> holds;
    for (auto _ : state) {
        s.models().selection.setSelection(SidebarItem::song(s.otherID));
        runUntil(
            heartbeat, [&] { return poolQuiet(s); }, 100ms);
        heartbeat.reset();
        fromTheLoop([&s, item] { s.models().selection.setSelection(item); });
        if (!runUntil(
                heartbeat, [&] { return shown(s) && poolQuiet(s); }, 200ms))
            return state.SkipWithError("the page did not open");
        holds.push_back(heartbeat.longest().count());
        state.SetIterationTime(heartbeat.longest().count() / 1000);
    }
    report(state, "hold", holds);
}

// Timed on a quiet machine (busy:0) and with every core busy (busy:1), by the heartbeat.
void quietAndBusy(benchmark::internal::Benchmark* timed) {
    timed->ArgName("busy")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void songPageOpens(benchmark::State& state) {
    openPage(state, SidebarItem::song(studio().songID), [](Studio& s) {
        return s.songPage() && s.songPage()->song().id() == s.songID && s.songPage()->isFilled();
    });
}
BENCHMARK(songPageOpens)->Name("song page opens")->Apply(quietAndBusy)->Iterations(8);

void drumPageOpens(benchmark::State& state) {
    Studio& s = studio();
    openPage(state, SidebarItem::part(s.songID, s.drumsID),
             [](Studio& s) { return s.detail() && s.detail()->page() && !s.songPage(); });
}
BENCHMARK(drumPageOpens)->Name("drum part page opens")->Apply(quietAndBusy)->Iterations(8);

void albumPageOpens(benchmark::State& state) {
    openPage(state, SidebarItem::album(studio().albumID), [](Studio& s) {
        auto* page = s.detail() ? qobject_cast<AlbumView*>(s.detail()->page()) : nullptr;
        return page && page->album().id() == s.albumID && page->rows().size() == 8;
    });
}
BENCHMARK(albumPageOpens)->Name("album page opens")->Apply(quietAndBusy)->Iterations(8);

void projectPageOpens(benchmark::State& state) {
    openPage(state, SidebarItem::project(studio().projectID), [](Studio& s) {
        auto* page = s.detail() ? qobject_cast<ProjectView*>(s.detail()->page()) : nullptr;
        return page && page->project().id() == s.projectID;
    });
}
BENCHMARK(projectPageOpens)->Name("project page opens")->Apply(quietAndBusy)->Iterations(8);

// Whether this process has pressed Record yet: its first press opens the sound server's
// stream for the first time.
bool pressedBefore = false;

// Record pressed on the song's page, then pressed again, each until the take runs or is
// put away as a new take of the page.
void recordThroughThePage(benchmark::State& state) {
    Studio& s = studio();
    std::optional<testsupport::BusyCores> busy;
    if (state.range(0)) busy.emplace();
    Heartbeat heartbeat;
    s.models().selection.setSelection(SidebarItem::song(s.songID));
    if (!runUntil(
            heartbeat, [&] { return s.songPage() && poolQuiet(s); }, 200ms))
        return state.SkipWithError("the page did not open");
    std::vector<double> presses, stops;
    for (auto _ : state) {
        auto* controls = s.songPage()->findChild<RecordingControls*>();
        if (!controls) return state.SkipWithError("the page has no Record button");
        const std::size_t before = s.models().model.snapshot().song(s.songID)->takes().size();
        heartbeat.reset();
        fromTheLoop([controls] { controls->recordButton()->click(); });
        if (!runUntil(
                heartbeat,
                [&] {
                    return s.takes().phase() == TakesModel::Phase::recording ||
                           s.takes().errorMessage();
                },
                100ms) ||
            s.takes().errorMessage())
            return state.SkipWithError("the take did not start");
        presses.push_back(heartbeat.longest().count());
        state.SetIterationTime(heartbeat.longest().count() / 1000);
        if (!pressedBefore) state.counters["first_press_hold_ms"] = presses.back();
        pressedBefore = true;
        // A take of a second, so that it is kept.
        runFor(heartbeat, 1000ms);
        controls = s.songPage()->findChild<RecordingControls*>();
        heartbeat.reset();
        fromTheLoop([controls] { controls->recordButton()->click(); });
        if (!runUntil(
                heartbeat,
                [&] {
                    return s.takes().phase() == TakesModel::Phase::idle &&
                           s.models().model.snapshot().song(s.songID)->takes().size() > before &&
                           poolQuiet(s);
                },
                100ms))
            return state.SkipWithError(("the take was not put away: " + s.failure()).c_str());
        stops.push_back(heartbeat.longest().count());
    }
    report(state, "press_hold", presses);
    report(state, "stop_hold", stops);
}
BENCHMARK(recordThroughThePage)
    ->Name("Record and Stop through the page")
    ->Apply(quietAndBusy)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    made.reset();
    benchmark::Shutdown();
    return 0;
}
