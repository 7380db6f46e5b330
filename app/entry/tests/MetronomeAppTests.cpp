// The metronome in the application main() builds: the library window's circle opens
// the panel of the application's own metronome, the selection hands it songs, a tempo typed
// in a song's header reaches its click, and the application's tuner and the panel close
// each other.

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/audio/SoundLoader.h"
#include "app/base/AppBundle.h"
#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/DetailView.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomePanel.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/SongView.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Onsets.h"
#include "app/testing/Pictures.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/window/LibraryRootView.h"
#include "core/drums/DrumMachine.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/render/HostClock.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

using namespace cadrillo;

namespace {

using MetronomeApp = testsupport::LibraryWindowAppTest;

// A song of 100 beats a minute, its page shown in the application, whose click renders
// offline as the test pulls it, along real time, while the take records the private
// server's monitor.
class HeaderTempoInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    void SetUp() override {
        RecordingInputChoice::save(
            *defaults,
            RecordingInput{std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor",
                           {}});
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const auto band = folders.createProject("Band");
        song = folders.createSong("Song", band, std::nullopt);
        library.updateMeta<SongMeta>(song, [](SongMeta& meta) { meta.bpm = MeterBPM(100); });
        songID = library.readMeta<SongMeta>(song).meta.id;
        addToLibrary(library, band);
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(app->delegate().models().opening.open(dir / "Lib", false));
        app->mainWindow().resize(1100, 700);
        app->mainWindow().show();
        pump();
        metronome().engine().engine().enableOfflineRendering();
        MetronomeSettings settings = metronome().settings();
        settings.bpm = MeterBPM(100);
        settings.countInBars = 0;
        settings.clickWhileRecording = true;
        metronome().setSettings(settings);
        app->delegate().models().selection.setSelection(SidebarItem::song(songID));
        pump();
        ASSERT_EQ(metronome().settings().bpm, MeterBPM(100));
    }
    void TearDown() override {
        if (!app) return;
        delete app->mainWindow().findChild<LibraryRootView*>();
        pump();
        app.reset();
    }

    // What a fixture of its own adds to the library before the application opens it.
    virtual void addToLibrary(Library&, const std::filesystem::path& /*project*/) {}
    MetronomeModel& metronome() { return app->delegate().metronome(); }
    LibraryRootView& root() { return *app->mainWindow().findChild<LibraryRootView*>(); }
    // Types the tempo into the song page's header, as a user does, Return included.
    void typeTempo(const QString& bpm) {
        auto* page = qobject_cast<SongView*>(app->mainWindow().findChild<DetailView*>()->page());
        ASSERT_TRUE(page);
        QLineEdit* field = page->header()->bpmField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, bpm);
        QTest::keyClick(field, Qt::Key_Return);
        pump();
    }
    // Renders the click for that long, no further ahead of real time than a device would,
    // the application's events and clock running meanwhile; what was rendered, from the
    // first pull.
    const std::vector<float>& renderAlong(double seconds) {
        constexpr std::int64_t cycle = 512;
        if (next.value() == 0) next = HostClock::now();
        const auto until = rendered.size() + static_cast<std::size_t>(seconds * rate);
        while (rendered.size() < until) {
            const HostTime ahead(HostClock::now().value() + toHostTime(Seconds(0.05)).value());
            while (next < ahead && rendered.size() < until) {
                std::vector<float> left(cycle), right(cycle);
                float* out[2] = {left.data(), right.data()};
                metronome().engine().engine().renderOffline(SampleFrames(cycle), next, out);
                rendered.insert(rendered.end(), left.begin(), left.end());
                next = HostTime(next.value() +
                                toHostTime(toSeconds(SampleFrames(cycle), rate)).value());
            }
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
            loop.exec();
            clock->advance(std::chrono::milliseconds(10));
            pump();
        }
        return rendered;
    }
    // The seconds between the clicks rendered from `from` on.
    std::vector<double> beatIntervals(std::size_t from) const {
        std::vector<double> onsets, intervals;
        std::size_t quiet = static_cast<std::size_t>(0.1 * rate);
        for (std::size_t i = from; i < rendered.size(); ++i) {
            if (std::abs(rendered[i]) < 0.02f) {
                ++quiet;
                continue;
            }
            if (quiet >= static_cast<std::size_t>(0.1 * rate))
                onsets.push_back(static_cast<double>(i) / rate);
            quiet = 0;
        }
        for (std::size_t i = 1; i < onsets.size(); ++i)
            intervals.push_back(onsets[i] - onsets[i - 1]);
        return intervals;
    }
    // What the metronome panel offers for the song shown: its song row's text, empty when
    // the row is hidden.
    std::string panelOffer() {
        QTest::mouseClick(root().metronomeCircle(), Qt::LeftButton);
        root().metronomeLayer()->finishAnimation();
        pump();
        MetronomePanel* panel = root().metronomeLayer()->panel();
        const QString offer =
            panel && panel->songRow()->isVisible() ? panel->songRow()->text() : QString();
        metronome().setPanelOpen(false);
        root().metronomeLayer()->finishAnimation();
        pump();
        return offer.toStdString();
    }

    static constexpr double rate = AudioEngine::defaultSampleRate;
    testsupport::PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app;
    std::filesystem::path song;
    UUID songID;
    HostTime next{0};
    std::vector<float> rendered;
};

// The tempo typed in the header is the click's: the metronome and the take started after it
// click at 90 a minute, the take is filed at 90, and the panel has nothing to save to the
// song, since its tempo is the click's.
TEST_F(HeaderTempoInTheApp, TheClickAndATakeAfterwardsFollowATypedTempo) {
    typeTempo("90");
    EXPECT_EQ(app->delegate().models().model.snapshot().song(songID)->meta.bpm, MeterBPM(90));
    metronome().toggle();
    ASSERT_TRUE(metronome().isPlaying());
    TakesModel& takes = app->delegate().takes();
    takes.toggleRecording(songID, {});
    // The take begins at the click's next bar line, up to a bar (2.7 s) away.
    for (int cycles = 0; cycles < 100 && takes.phase() != TakesModel::Phase::recording; ++cycles)
        renderAlong(0.05);
    renderAlong(1);
    EXPECT_EQ(takes.phase(), TakesModel::Phase::recording)
        << takes.errorMessage().value_or("").toStdString();
    takes.toggleRecording(songID, {});
    while (takes.phase() != TakesModel::Phase::idle)
        renderAlong(0.05);
    metronome().toggle();

    const auto intervals = beatIntervals(0);
    ASSERT_GE(intervals.size(), 3u);
    for (const double interval : intervals)
        EXPECT_NEAR(interval, 60.0 / 90, 1.0 / rate);
    Library library = *app->delegate().models().model.library();
    const auto filed = SongTakes(library).takes(song);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].bpm, MeterBPM(90));
    EXPECT_EQ(panelOffer(), "") << "no Save this tempo after the header's own change";
}

// A click playing as the tempo is typed keeps its tempo, the song waiting as the one to
// switch to: the panel offers the switch, never to save the click's tempo over the one just
// typed, and the switch brings the click to it.
TEST_F(HeaderTempoInTheApp, AClickPlayingAsTheTempoIsTypedOffersTheSwitchToIt) {
    metronome().toggle();
    renderAlong(1.5);
    typeTempo("90");
    const std::size_t typed = rendered.size();
    renderAlong(1.5);
    for (const double interval : beatIntervals(typed))
        EXPECT_NEAR(interval, 60.0 / 100, 1.0 / rate) << "the running click is left alone";
    ASSERT_TRUE(metronome().pendingSong());
    EXPECT_EQ(panelOffer(), "\u201CSong\u201D is 90 BPM: switch to it");

    QTest::mouseClick(root().metronomeCircle(), Qt::LeftButton);
    root().metronomeLayer()->finishAnimation();
    pump();
    QTest::mouseClick(root().metronomeLayer()->panel()->songRow(), Qt::LeftButton);
    pump();
    EXPECT_EQ(metronome().settings().bpm, MeterBPM(90));
    EXPECT_FALSE(metronome().pendingSong());
    const std::size_t switched = rendered.size();
    renderAlong(2.5);
    const auto intervals = beatIntervals(switched);
    ASSERT_GE(intervals.size(), 2u);
    // The first beat after the switch may still be the old tempo's.
    for (std::size_t i = 1; i < intervals.size(); ++i)
        EXPECT_NEAR(intervals[i], 60.0 / 90, 1.0 / rate);
    EXPECT_EQ(panelOffer(), "");
    metronome().toggle();
}

// The song at 100 a minute with the drum part "Beat 1", a kick on every beat, and the song
// "Paper Boats" at 120 beside it.
class BeatLeftPlayingInTheApp : public HeaderTempoInTheApp {
  protected:
    void addToLibrary(Library& library, const std::filesystem::path& project) override {
        beatID = DrumParts(library).createDrumPart(song, false, 7).id;
        const auto other = PackageFolders(library).createSong("Paper Boats", project, std::nullopt);
        library.updateMeta<SongMeta>(other, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        paperBoatsID = library.readMeta<SongMeta>(other).meta.id;
    }
    // The gaps between the beats rendered from `from` on, in seconds.
    std::vector<double> beatGaps(std::size_t from) const {
        const auto heard = testsupport::onsets(
            std::vector<float>(rendered.begin() + static_cast<long>(from), rendered.end()), rate);
        std::vector<double> gaps;
        // The first may be a sound that began before `from`.
        for (std::size_t i = 2; i < heard.size(); ++i)
            gaps.push_back(heard[i] - heard[i - 1]);
        return gaps;
    }

    UUID beatID, paperBoatsID;
};

// A beat left playing while another song is picked in the sidebar keeps its own song's
// tempo for as long as it plays; the song picked waits as the one to switch to, and becomes
// the click's once the beat stops.
TEST_F(BeatLeftPlayingInTheApp, KeepsItsOwnSongsTempoWhenAnotherSongIsPicked) {
    LibraryModels& models = app->delegate().models();
    models.selection.setSelection(SidebarItem::part(songID, beatID));
    pump();
    auto* page = app->mainWindow().findChild<DrumPartView*>();
    ASSERT_TRUE(page);
    const SongNode drumSong = *models.model.snapshot().song(songID);
    InstrumentPart beat;
    for (const InstrumentPart& part : drumSong.parts())
        if (part.id == beatID) beat = part;
    ASSERT_TRUE(app->delegate().drums().change(beat, drumSong, "Steps", [](DrumMachine& m) {
        DrumPattern& a = *m.pattern("A");
        a.rows.clear();
        std::vector<DrumStep> kick(16, DrumStep::off);
        for (const std::size_t step : {0u, 4u, 8u, 12u})
            kick[step] = DrumStep::on;
        a.rows[DrumVoice::kick] = kick;
    }));
    pump();
    PartsModel& parts = app->delegate().parts();
    page->playButton()->click();
    // The kit loads on its own thread, some seconds under the sanitizers.
    const auto loadEnds = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (parts.playing() != PartsModel::Playing::part(beatID) &&
           std::chrono::steady_clock::now() < loadEnds)
        renderAlong(0.05);
    ASSERT_EQ(parts.playing(), PartsModel::Playing::part(beatID))
        << parts.errorMessage().value_or("").toStdString();
    const std::size_t started = rendered.size();
    renderAlong(2);
    for (const double gap : beatGaps(started))
        EXPECT_NEAR(gap, 0.6, 0.01) << "100 a minute";

    models.selection.setSelection(SidebarItem::song(paperBoatsID));
    pump();
    const std::size_t picked = rendered.size();
    renderAlong(3);
    EXPECT_EQ(parts.playing(), PartsModel::Playing::part(beatID)) << "it plays on";
    const auto gaps = beatGaps(picked);
    ASSERT_GE(gaps.size(), 3u);
    for (const double gap : gaps)
        EXPECT_NEAR(gap, 0.6, 0.01) << "still 100 a minute";
    EXPECT_EQ(metronome().settings().bpm, MeterBPM(100));
    ASSERT_TRUE(metronome().pendingSong());
    EXPECT_EQ(metronome().pendingSong()->id, paperBoatsID);
    EXPECT_EQ(panelOffer(), "\u201cPaper Boats\u201d is 120 BPM: switch to it");

    parts.player().stop();
    pump();
    EXPECT_EQ(metronome().settings().bpm, MeterBPM(120)) << "the song picked, once it stopped";
    EXPECT_FALSE(metronome().pendingSong());
}

// The song's drum part "Beat 1" is its click.
class BeatClickInTheApp : public HeaderTempoInTheApp {
  protected:
    void addToLibrary(Library& library, const std::filesystem::path&) override {
        const InstrumentPart beat = DrumParts(library).createDrumPart(song, false, 7);
        library.updateMeta<SongMeta>(song, [&](SongMeta& meta) { meta.setClickPart(beat.id); });
    }
};

// A take whose click part can't sound, for want of Cadrillo's instrument sounds or of its
// kit's, has the plain click all through, count-in and take, and the window says so once.
TEST_F(BeatClickInTheApp, ATakeWhoseBeatCantSoundFallsBackToThePlainClickAndSaysSoOnce) {
    const auto resources = AppBundle::resourcesFolder();
    ASSERT_TRUE(resources);
    const std::filesystem::path withoutKits = dir / "sounds without kits";
    std::filesystem::create_directories(withoutKits);
    for (const auto& entry : std::filesystem::directory_iterator(*resources / "sounds"))
        if (entry.path().stem().string().find("Kit") == std::string::npos)
            std::filesystem::create_symlink(entry.path(), withoutKits / entry.path().filename());
    struct Case {
        const char* what;
        std::filesystem::path sounds;
        const char* why;
    };
    // The beat is the take's click from its downbeat, the plain click only counts in.
    MetronomeSettings settings = metronome().settings();
    settings.countInBars = 1;
    settings.clickWhileRecording = false;
    metronome().setSettings(settings);
    TakesModel& takes = app->delegate().takes();
    for (const Case& c :
         {Case{"no instrument sounds", dir / "no sounds",
               "Cadrillo's installation is incomplete: its instrument sounds are missing. "
               "Install Cadrillo again."},
          Case{"no sound of its kit", withoutKits, "The Standard Kit sound isn't in the app."}}) {
        SCOPED_TRACE(c.what);
        SoundLoader loader(c.sounds);
        PartsModel parts(app->delegate().models().model, app->delegate().models().records,
                         metronome(), InstrumentEngine::Sounds{loader, c.sounds});
        AppDelegate::linkParts(takes, parts);
        std::vector<QString> said;
        const auto tell = [&](const std::optional<QString>& text) {
            if (text) said.push_back(*text);
        };
        QObject::connect(&parts, &PartsModel::errorMessageChanged,
                         [&] { tell(parts.errorMessage()); });
        const auto told = QObject::connect(&takes, &TakesModel::errorMessageChanged,
                                           [&] { tell(takes.errorMessage()); });
        const std::size_t from = rendered.size();
        takes.toggleRecording(songID, {});
        for (int cycles = 0; cycles < 400 && takes.phase() != TakesModel::Phase::recording;
             ++cycles)
            renderAlong(0.05);
        ASSERT_EQ(takes.phase(), TakesModel::Phase::recording)
            << takes.errorMessage().value_or("").toStdString();
        renderAlong(3);
        takes.toggleRecording(songID, {});
        for (int cycles = 0; cycles < 400 && takes.phase() != TakesModel::Phase::idle; ++cycles)
            renderAlong(0.05);
        EXPECT_EQ(takes.phase(), TakesModel::Phase::idle);
        QObject::disconnect(told);
        AppDelegate::linkParts(takes, app->delegate().parts());

        const auto intervals = beatIntervals(from);
        ASSERT_GE(intervals.size(), 7u) << "four of the count-in, then the take's";
        for (const double interval : intervals)
            EXPECT_NEAR(interval, 0.6, 1.0 / rate) << "every beat clicks at 100 a minute";
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].toStdString(), std::string("The beat couldn't play as the click: ") +
                                             c.why + " The take has the plain click instead.");
    }
}

TEST_F(MetronomeApp, TheLibraryWindowsCircleOpensTheApplicationsMetronome) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    library.updateMeta<SongMeta>(song, [](SongMeta& meta) { meta.bpm = MeterBPM(100); });
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1100, 700);
    window.show();
    pump();
    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->metronomeCircle(), nullptr);
    MetronomeModel& metronome = app.delegate().metronome();
    // No microphone is asked for: the tuner opens refused and starts no engine.
    app.delegate().tuner().requestMicrophoneAccess = [] { return false; };

    models.selection.setSelection(SidebarItem::song(library.readMeta<SongMeta>(song).meta.id));
    EXPECT_EQ(metronome.settings().bpm, MeterBPM(100));

    QTest::mouseClick(root->tunerButton(), Qt::LeftButton);
    EXPECT_TRUE(app.delegate().tuner().isOpen());
    QTest::mouseClick(root->metronomeCircle(), Qt::LeftButton);
    EXPECT_TRUE(metronome.panelOpen());
    EXPECT_FALSE(app.delegate().tuner().isOpen()) << "the panel closes the tuner";
    root->metronomeLayer()->finishAnimation();
    pump();
    ASSERT_NE(root->metronomeLayer()->panel(), nullptr);
    EXPECT_TRUE(root->metronomeLayer()->panel()->isVisible());
    QTest::mouseClick(root->tunerButton(), Qt::LeftButton);
    EXPECT_FALSE(metronome.panelOpen()) << "the tuner's button closes the panel";
    EXPECT_TRUE(app.delegate().tuner().isOpen());
    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete root;
    EXPECT_FALSE(app.delegate().tuner().isOpen()) << "the tuner's layer closes it as it goes";
    pump();
    made.reset();
}

}  // namespace
