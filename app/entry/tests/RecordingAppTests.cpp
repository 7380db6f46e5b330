#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SidebarItem.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/shell/MainWindow.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/RecordingControls.h"
#include "app/testing/HeldSounds.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/tuner/views/TunerPanel.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "app/window/LibraryRootView.h"
#include "core/library/Inbox.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/model/SongMeta.h"
#include "core/testing/BusyCores.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {
namespace {

// HOME and the data folder in `home` while it lasts, so that nothing reaches the user's own
// (the desktop's trash lies in the data folder); the user's are given back after.
class OwnHome {
  public:
    explicit OwnHome(const fs::path& home)
        : home_(qgetenv("HOME")), data_(qgetenv("XDG_DATA_HOME")) {
        // As a user's own, the data folder is there before the trash is made in it.
        fs::create_directories(home / ".local" / "share");
        qputenv("HOME", QByteArray(home.c_str()));
        qputenv("XDG_DATA_HOME", QByteArray((home / ".local" / "share").c_str()));
    }
    ~OwnHome() {
        restore("HOME", home_);
        restore("XDG_DATA_HOME", data_);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

  private:
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray home_;
    QByteArray data_;
};

class RecordingInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    // Lets real time pass in steps, the app's clock following, until `done` or 20 seconds.
    template <class Duration>
    void runAlong(Duration step, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QEventLoop loop;
            QTimer::singleShot(step, &loop, &QEventLoop::quit);
            loop.exec();
            clock->advance(step);
            pump();
        }
    }
    // The song "Song" of a library "Lib", whose takes record the private server's monitor.
    struct MonitoredSong {
        Library library;
        std::filesystem::path folder;
        UUID id;
    };
    MonitoredSong makeMonitoredSong() {
        RecordingInputChoice::save(
            *defaults,
            RecordingInput{std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor",
                           {}});
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const auto folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        return {library, folder, library.readMeta<SongMeta>(folder).meta.id};
    }
    // The application with its window shown, the library "Lib" opened.
    std::unique_ptr<CadrillworkApp> openedApp() {
        auto made = std::make_unique<CadrillworkApp>(*defaults, services());
        MainWindow& window = made->mainWindow();
        window.resize(1000, 700);
        window.show();
        pump();
        await(made->delegate().models().opening.open(dir / "Lib", false));
        pump();
        return made;
    }
    // The song "Song" with the piano part "Keys" and the drum part "Beat", the song's click
    // part; its takes record the private server's monitor.
    struct SongWithClickPart {
        Library library;
        std::filesystem::path folder;
        InstrumentPart keys;
        InstrumentPart beat;
        UUID id;
    };
    SongWithClickPart makeSongWithClickPart() {
        RecordingInputChoice::save(
            *defaults,
            RecordingInput{std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor",
                           {}});
        auto [library, folder, keys] = makeSongWithKeys();
        SongParts songParts(library);
        const InstrumentPart beat =
            songParts.createPart("Beat", InstrumentPreset::standardKit, folder);
        songParts.savePartNotes({PartNote(37, QuarterNotes(0), QuarterNotes(0.25), 120)},
                                std::nullopt, beat, folder);
        library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) { meta.setClickPart(beat.id); });
        return {library, folder, keys, beat, library.readMeta<SongMeta>(folder).meta.id};
    }
    // Takes begin at once, with no click.
    static void takesWithoutClick(MetronomeModel& metronome) {
        MetronomeSettings settings = metronome.settings();
        settings.countInBars = 0;
        settings.clickWhileRecording = false;
        metronome.setSettings(settings);
    }
};

// Recordings an earlier run left in the application data's Recording folder: one of a
// song, one of a song deleted since. One notice names both and where they went.
TEST_F(RecordingInTheApp, TheLibraryWindowFilesLeftRecordingsAndSaysWhereAnOrphanWent) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const UUID songID = library.readMeta<SongMeta>(song).meta.id;
    const fs::path recording = dir / "data" / "Cadrillwork" / "Recording";
    fs::create_directories(recording);
    const auto leave = [&](const UUID& into, const std::string& title) {
        const UUID id = UUID::random();
        RecordingNote{into, Take(id, "", title, Date())}.writeAtomically(recording /
                                                                         (id.text() + ".json"));
        const fs::path caf = recording / (id.text() + ".caf");
        ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", caf.string(),
                                        "synth", "0.25", "sine", "440"})
                      .status,
                  0);
        ASSERT_EQ(TakeRecorder::compress(caf).extension(), ".m4a");
    };
    leave(songID, "Take 1");
    leave(UUID::random(), "Take 7");

    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    pump();
    await(models.opening.open(dir / "Lib", false));
    pump();

    const auto takes = SongTakes(library).takes(song);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].title, "Take 1 (recovered)");
    const auto inbox = Inbox::inbox(library);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Take 7 (recovered).m4a");
    EXPECT_TRUE(fs::is_empty(recording));

    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_TRUE(root && root->alert());
    EXPECT_EQ(root->alert()->text(), "A recording's song wasn't found");
    EXPECT_EQ(root->alert()->informativeText(),
              QStringLiteral("2 recordings that didn't finish were recovered: “Take 1 (recovered)” "
                             "in “Song” and “Take 7 (recovered)” in the Inbox.\n\nThe song for "
                             "“Take 7 (recovered)” wasn't found, so it was saved to the Inbox "
                             "folder."));
    testsupport::savePicture(root->alert(), "recordings-recovered.png");
    root->alert()->buttons()[0]->click();
    pump();
    EXPECT_FALSE(app.delegate().takes().errorMessage());

    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete root;
    pump();
    made.reset();
}

// A recording that can't be recovered (64 KiB that are no audio where it was, beside the
// note that tells its format) stays as it is, and the window says so and where.
TEST_F(RecordingInTheApp, TheWindowSaysWhichRecordingCouldntBeRecoveredAndWhereItIs) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const fs::path recording = dir / "data" / "Cadrillwork" / "Recording";
    fs::create_directories(recording);
    const UUID id = UUID::random();
    RecordingNote{library.readMeta<SongMeta>(song).meta.id, Take(id, "", "Take 1", Date()),
                  RecordingFormat{48000, 2}}
        .writeAtomically(recording / (id.text() + ".json"));
    const fs::path caf = recording / (id.text() + ".caf");
    const std::string lost(64 * 1024, 'x');
    testsupport::writeFile(caf, lost);

    auto made = openedApp();
    CadrillworkApp& app = *made;
    MainWindow& window = app.mainWindow();

    EXPECT_TRUE(SongTakes(library).takes(song).empty());
    EXPECT_EQ(testsupport::readFile(caf), lost);
    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_TRUE(root && root->alert());
    EXPECT_EQ(root->alert()->text(), "Couldn't recover a recording");
    EXPECT_EQ(
        root->alert()->informativeText(),
        QStringLiteral("\u201CTake 1\u201D couldn't be recovered. Its file is kept in \u201C") +
            QString::fromStdString(recording.string()) + QStringLiteral("\u201D as \u201C") +
            QString::fromStdString(id.text()) +
            QStringLiteral(".caf\u201D, and Cadrillo tries again each time it opens the "
                           "library."));
    testsupport::savePicture(root->alert(), "recording-not-recovered.png");
    root->alert()->buttons()[0]->click();
    pump();

    delete root;
    pump();
    made.reset();
}

// Recordings that can't be recovered are each named, and the alert's Move to Trash lets
// them go with their notes (into this test's own trash), so the next start tells of none.
TEST_F(RecordingInTheApp, RecordingsThatCantBeRecoveredAreNamedAndCanBeMovedToTheTrash) {
    const fs::path home = dir / "home";
    const OwnHome own(home);
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const fs::path recording = dir / "data" / "Cadrillwork" / "Recording";
    fs::create_directories(recording);
    const std::string lost(64 * 1024, 'x');
    std::vector<UUID> ids;
    for (const char* title : {"Take 1", "Take 2"}) {
        const UUID id = ids.emplace_back(UUID::random());
        RecordingNote{library.readMeta<SongMeta>(song).meta.id, Take(id, "", title, Date()),
                      RecordingFormat{48000, 2}}
            .writeAtomically(recording / (id.text() + ".json"));
        testsupport::writeFile(recording / (id.text() + ".caf"), lost);
    }

    auto made = openedApp();
    CadrillworkApp& app = *made;
    MainWindow& window = app.mainWindow();

    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_TRUE(root && root->alert());
    EXPECT_EQ(root->alert()->text(), "Couldn't recover recordings");
    // Named in the order of their files' names, as the recovery finds them.
    std::vector<std::pair<std::string, std::string>> named{{ids[0].text(), "Take 1"},
                                                           {ids[1].text(), "Take 2"}};
    std::sort(named.begin(), named.end());
    const auto as = [](const std::pair<std::string, std::string>& kept) {
        return QStringLiteral("\u201C") + QString::fromStdString(kept.second) +
               QStringLiteral("\u201D as \u201C") + QString::fromStdString(kept.first) +
               QStringLiteral(".caf\u201D");
    };
    EXPECT_EQ(root->alert()->informativeText(),
              QStringLiteral("2 recordings couldn't be recovered: ") + as(named[0]) +
                  QStringLiteral(" and ") + as(named[1]) +
                  QStringLiteral(". Their files are kept in \u201C") +
                  QString::fromStdString(recording.string()) +
                  QStringLiteral("\u201D, and Cadrillo tries again each time it opens the "
                                 "library."));
    testsupport::savePicture(root->alert(), "recordings-not-recovered.png");
    QAbstractButton* trash = nullptr;
    for (QAbstractButton* button : root->alert()->buttons())
        if (button->text() == QStringLiteral("Move to Trash")) trash = button;
    ASSERT_NE(trash, nullptr);
    trash->click();
    pump();

    EXPECT_FALSE(app.delegate().takes().errorMessage());
    EXPECT_FALSE(root->alert());
    EXPECT_TRUE(fs::is_empty(recording));
    const fs::path trashed = home / ".local" / "share" / "Trash" / "files";
    for (const UUID& id : ids) {
        EXPECT_EQ(testsupport::readFile(trashed / (id.text() + ".caf")), lost);
        EXPECT_TRUE(fs::exists(trashed / (id.text() + ".json")));
    }
    EXPECT_TRUE(SongTakes(library).takes(song).empty());

    // The next look finds nothing to tell of.
    app.delegate().takes().recoverUnfinishedRecordings();
    pump();
    EXPECT_FALSE(app.delegate().takes().errorMessage());

    delete root;
    pump();
    made.reset();
}

// A take records the monitor of a private server's null sink, into which sox plays A.
TEST_F(RecordingInTheApp, TheTunerOpenDuringATakeHearsTheRecordersInput) {
    using testsupport::PrivatePulseAudio;
    PrivatePulseAudio server;
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    auto [library, song, songID] = makeMonitoredSong();

    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    await(app.delegate().models().opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    pump();
    takesWithoutClick(app.delegate().metronome());
    TakesModel& takes = app.delegate().takes();
    TunerModel& tuner = app.delegate().tuner();
    auto* layer = window.findChild<TunerPanelLayer*>();
    ASSERT_TRUE(layer);
    QTest::mouseClick(window.findChild<TunerButton*>(), Qt::LeftButton);
    ASSERT_TRUE(tuner.isOpen());
    // The tuner's input opens on the pool.
    runAlong(TunerModel::stepInterval, [&] { return tuner.engineIsRunning(); });
    EXPECT_TRUE(tuner.engineIsRunning()) << "nothing records: the tuner has the input";

    takes.toggleRecording(songID, {});
    pump();
    ASSERT_EQ(takes.phase(), TakesModel::Phase::recording);
    clock->advance(TunerModel::stepInterval);
    pump();
    EXPECT_FALSE(tuner.engineIsRunning()) << "the take owns the input";
    // The tuner steps on the app's clock while the recorder's tap brings real sound.
    runAlong(TunerModel::stepInterval,
             [&] { return tuner.reading() && tuner.reading()->note == 69; });
    ASSERT_TRUE(tuner.reading());
    EXPECT_EQ(tuner.reading()->note, 69);
    EXPECT_NEAR(tuner.reading()->frequency, 440, 1);
    EXPECT_FALSE(tuner.engineIsRunning());
    EXPECT_EQ(layer->panel()->noteLabel()->text(), "A");

    takes.toggleRecording(songID, {});
    pump();
    EXPECT_EQ(takes.phase(), TakesModel::Phase::idle);
    EXPECT_EQ(SongTakes(library).takes(song).size(), 1u);
    QTest::mouseClick(window.findChild<TunerButton*>(), Qt::LeftButton);
    EXPECT_FALSE(tuner.isOpen());
    delete window.findChild<LibraryRootView*>();
    pump();
    made.reset();
}

// A musician tunes while a busy machine records: the input goes from the tuner's own
// stream to the take's and back, each late on a busy machine, yet every reading of a steady
// tone is made from audio without a gap or an overlap, so a steady A reads "+0 cents" at
// every step. A window across such a seam reads a few tenths of a hertz off, or more.
TEST_F(RecordingInTheApp, TheTunerReadsASteadyToneTrueOnABusyMachineAcrossATake) {
    using testsupport::PrivatePulseAudio;
    PrivatePulseAudio server;
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    const UUID songID = makeMonitoredSong().id;
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    await(made->delegate().models().opening.open(dir / "Lib", false));
    takesWithoutClick(made->delegate().metronome());
    TakesModel& takes = made->delegate().takes();
    TunerModel& tuner = made->delegate().tuner();
    // What the tuner shows at each step while real time passes, as long as `until` holds
    // nothing (20 seconds at most); the number of steps that showed a reading.
    std::vector<TunerReading> shown;
    const auto watch = [&](std::size_t steps, const std::function<bool()>& until) {
        std::size_t seen = 0, taken = 0;
        runAlong(TunerModel::stepInterval, [&] {
            if (tuner.reading()) {
                shown.push_back(*tuner.reading());
                ++seen;
            }
            return ++taken > steps && (!until || until());
        });
        return seen;
    };

    const testsupport::BusyCores busy;
    ASSERT_TRUE(busy.started());
    tuner.open();
    // Its input opens on the pool; then it reads.
    watch(0, [&] { return tuner.engineIsRunning(); });
    EXPECT_GT(watch(10, {}), 0u) << "the tuner's own input";
    takes.toggleRecording(songID, {});
    pump();
    ASSERT_EQ(takes.phase(), TakesModel::Phase::recording);
    const std::size_t beforeTake = shown.size();
    EXPECT_GT(watch(30, {}), 0u) << "the take's input";
    takes.toggleRecording(songID, {});
    watch(0, [&] { return takes.phase() == TakesModel::Phase::idle; });
    const std::size_t afterTake = shown.size();
    EXPECT_GT(watch(30, {}), 0u) << "the tuner's own input again";
    EXPECT_TRUE(tuner.engineIsRunning());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " of " + std::to_string(shown.size()) +
                     "; the take's input from " + std::to_string(beforeTake) + " to " +
                     std::to_string(afterTake));
        EXPECT_EQ(shown[i].note, 69);
        EXPECT_NEAR(shown[i].frequency, 440, 1);
        EXPECT_EQ(TunerPanel::centsText(shown[i].cents).toStdString(), "+0 cents")
            << shown[i].frequency;
    }
    tuner.close();
    made.reset();
}

// A drum part marked as the song's click plays from the take's downbeat; the end of the
// take stops it, and only it: a part the user started meanwhile plays on.
TEST_F(RecordingInTheApp, TheEndOfATakeStopsItsClickPartAndNothingTheUserStartedSince) {
    using testsupport::PrivatePulseAudio;
    PrivatePulseAudio server;
    auto [library, folder, keys, beat, songID] = makeSongWithClickPart();

    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    AppDelegate& delegate = made->delegate();
    await(delegate.models().opening.open(dir / "Lib", false));
    MetronomeModel& metronome = delegate.metronome();
    MetronomeSettings settings = metronome.settings();
    settings.countInBars = 1;
    metronome.setSettings(settings);
    TakesModel& takes = delegate.takes();
    PartsModel& parts = delegate.parts();
    const SongNode song = *delegate.model().snapshot().song(songID);
    ASSERT_EQ(song.meta.clickPart()->id, beat.id);

    for (const bool userPlaysKeys : {false, true}) {
        SCOPED_TRACE(userPlaysKeys ? "the user plays Keys during the take" : "the click part");
        takes.toggleRecording(songID, {});
        // The count-in starts once the beat's kit is in.
        runAlong(TakeRecording::sourcePollInterval,
                 [&] { return takes.phase() != TakesModel::Phase::idle || takes.errorMessage(); });
        ASSERT_NE(takes.phase(), TakesModel::Phase::idle)
            << takes.errorMessage().value_or(QString()).toStdString();
        // The take learns its downbeat from the running click on the app's clock.
        runAlong(TakeRecording::sourcePollInterval, [&] {
            return parts.playing() == PartsModel::Playing::part(beat.id) ||
                   takes.phase() == TakesModel::Phase::idle;
        });
        ASSERT_EQ(parts.playing(), PartsModel::Playing::part(beat.id));
        if (userPlaysKeys) {
            parts.player().playPart(song, keys.id);
            runAlong(TakeRecording::sourcePollInterval,
                     [&] { return parts.playing() == PartsModel::Playing::part(keys.id); });
            ASSERT_EQ(parts.playing(), PartsModel::Playing::part(keys.id));
        }
        takes.toggleRecording(songID, {});
        pump();
        EXPECT_EQ(takes.phase(), TakesModel::Phase::idle);
        EXPECT_EQ(parts.playing(),
                  userPlaysKeys ? std::optional(PartsModel::Playing::part(keys.id)) : std::nullopt);
        parts.player().stop();
        metronome.stop();
        pump();
    }
    made.reset();
}

// A press as the window system brings it, which a modal box in the way would swallow.
void pressAsAUser(QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    ASSERT_TRUE(window);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      window->mapFromGlobal(widget->mapToGlobal(widget->rect().center())));
}

// The song's click part is a beat whose kit is missing: Record plays the plain click and the
// window says why, with a box that leaves the take's Stop (the button, or Ctrl+R) working
// while it is up; each take ends at the press and is filed, and the box stays until OK.
TEST_F(RecordingInTheApp, StopPressedWhileAMissingKitIsToldEndsTheTakeAndFilesIt) {
    using testsupport::PrivatePulseAudio;
    PrivatePulseAudio server;
    auto [library, folder, keys, beat, songID] = makeSongWithClickPart();
    // A sounds folder without the kit: every load of it fails.
    fs::create_directories(dir / "no sounds");
    testsupport::HeldSounds missing(dir / "no sounds");
    missing.release();
    AppModel::Services services = this->services();
    services.soundLoader = &missing.loader();

    auto made = std::make_unique<CadrillworkApp>(*defaults, std::move(services));
    AppDelegate& delegate = made->delegate();
    await(delegate.models().opening.open(dir / "Lib", false));
    MainWindow& window = made->mainWindow();
    window.resize(1500, 900);
    window.show();
    delegate.models().selection.setSelection(SidebarItem::song(songID));
    pump();
    MetronomeModel& metronome = delegate.metronome();
    MetronomeSettings settings = metronome.settings();
    settings.countInBars = 1;
    settings.clickWhileRecording = true;
    metronome.setSettings(settings);
    TakesModel& takes = delegate.takes();
    auto* root = window.findChild<LibraryRootView*>();
    auto* controls = window.findChild<RecordingControls*>();
    ASSERT_TRUE(root && controls);
    QToolButton* record = controls->recordButton();

    const std::function<void()> stops[] = {
        [&] { pressAsAUser(record); },
        [&] {
            QWindow* active = QGuiApplication::focusWindow();
            QTest::keyClick(active ? active : window.windowHandle(), Qt::Key_R,
                            Qt::ControlModifier);
        },
    };
    for (std::size_t way = 0; way < std::size(stops); ++way) {
        SCOPED_TRACE(way == 0 ? "the Stop button" : "Ctrl+R");
        const std::size_t before = SongTakes(library).takes(folder).size();
        pressAsAUser(record);
        runAlong(TakeRecording::sourcePollInterval,
                 [&] { return takes.phase() == TakesModel::Phase::recording && root->alert(); });
        ASSERT_EQ(takes.phase(), TakesModel::Phase::recording)
            << takes.errorMessage().value_or(QString()).toStdString();
        ASSERT_TRUE(root->alert());
        EXPECT_EQ(root->alert()->text(), QStringLiteral("Couldn't play"));
        EXPECT_TRUE(root->alert()->informativeText().startsWith(
            QStringLiteral("The beat couldn't play as the click: ")))
            << root->alert()->informativeText().toStdString();
        EXPECT_TRUE(root->alert()->isVisible());
        EXPECT_EQ(record->text(), QStringLiteral("Stop"));
        if (way == 0) {
            testsupport::savePicture(&window, "take-with-missing-kit-told.png");
            testsupport::savePicture(root->alert(), "take-missing-kit-box.png");
        }
        stops[way]();
        runAlong(TakeRecording::sourcePollInterval,
                 [&] { return takes.phase() == TakesModel::Phase::idle; });
        EXPECT_EQ(takes.phase(), TakesModel::Phase::idle) << "the press stopped the take";
        EXPECT_EQ(SongTakes(library).takes(folder).size(), before + 1) << "and filed it";
        ASSERT_TRUE(root->alert()) << "the box stays until OK";
        pressAsAUser(root->alert()->buttons()[0]);
        pump();
        EXPECT_EQ(root->alert(), nullptr);
    }
    metronome.stop();
    delete root;
    pump();
    made.reset();
}

}  // namespace
}  // namespace cadrillo
