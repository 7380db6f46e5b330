// Takes played and analysed by the application as main() builds it, heard through a
// private sound server.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <numbers>

#include "app/audio/TakesModel.h"
#include "app/audio/views/TakeRow.h"
#include "app/audio/views/tests/Pictures.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/library/SidebarItem.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/tests/Parecord.h"
#include "app/songtools/tests/FollowValues.h"
#include "app/songtools/views/ChordEditBar.h"
#include "app/songtools/views/FollowLanes.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using testsupport::PrivatePulseAudio;

class TakesInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    TakesInTheApp() { qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str())); }
    ~TakesInTheApp() override {
        if (app_) {
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
        qunsetenv("XDG_CACHE_HOME");
    }

    // A song whose take is 6 s of 440 Hz, opened in the application; `shape` changes the
    // song's record and its take before.
    void openLibrary(const std::function<void(SongMeta&)>& shape = {}) {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        std::vector<float> tone(6 * 48000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
        fs::create_directories(songFolder / "takes");
        testsupport::writeFloatWAV(songFolder / "takes" / "tone.wav", {tone}, 48000);
        take = SongTakes(library).recordTake(Take(UUID::random(), "tone.wav", "Take 1", Date()),
                                             songFolder);
        if (shape) library.updateMeta<SongMeta>(songFolder, shape);
        app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        app_->mainWindow().show();
        pump();
        await(app_->delegate().models().opening.open(dir / "Lib", false));
        pump();
    }
    const SongNode& song() const {
        return *app_->delegate().models().model.snapshot().song(
            app_->delegate().models().model.snapshot().projects.front().unsorted.front().id());
    }

    PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app_;
    fs::path songFolder;
    Take take;
};

TEST_F(TakesInTheApp, APlayedTakeIsHeardUntilItIsPausedAndItsAnalysisIsCached) {
    testsupport::Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor",
                                  dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    openLibrary();
    TakesModel& takes = app_->delegate().takes();

    takes.playTake(take, song(), false);
    EXPECT_FALSE(app_->delegate().nowPlaying().errorMessage());
    EXPECT_EQ(takes.nowPlayingItem(), take.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.hearsTheTake(); }, 5000));
    takes.pausePlayback();
    EXPECT_FALSE(takes.nowPlayingItem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.silent(); }, 5000));

    EXPECT_FALSE(takes.ensureAnalysis(take, song()));
    pump();
    ASSERT_TRUE(takes.analyses().contains(take.id));
    EXPECT_TRUE(
        fs::is_regular_file(dir / "cache" / "Cadrillwork" / "Takes" / (take.id.text() + ".json")));
    EXPECT_TRUE(takes.analyses().at(take.id).tempo) << "a take without a tempo gets one";
}

// On a wide window the lanes of a followed take and the edit bar of a chord chosen there
// take the width of the take's card, so their labels stand apart.
TEST_F(TakesInTheApp, AFollowedTakesLanesAndChordEditBarTakeTheCardsWidth) {
    openLibrary([this](SongMeta& meta) {
        testsupport::writeFile(songFolder / "lyrics.md",
                               "The first line of the song\nand the second one after it\n");
        meta.follow = true;
        for (Take& each : meta.takes) {
            each.chordTimeline = {testsupport::span(0, 1.5, "Am"), testsupport::span(1.5, 3, "F"),
                                  testsupport::span(3, 4.5, "C"), testsupport::span(4.5, 6, "G")};
            each.lyricTimeline = {testsupport::line("The first line of the song", 0.2, 2.8),
                                  testsupport::line("and the second one after it", 3.1, 5.8)};
        }
    });
    MainWindow& window = app_->mainWindow();
    window.resize(1560, 1000);
    LibraryModels& models = app_->delegate().models();
    models.selection.setSelection(SidebarItem::song(song().id()));
    FollowLanes* lanes = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pump();
            auto* row = window.findChild<TakeRow*>();
            lanes = row ? row->widgets().followLanesSlot->findChild<FollowLanes*>() : nullptr;
            return lanes && lanes->isVisible();
        },
        20000));
    auto* row = window.findChild<TakeRow*>();
    QTest::mouseClick(lanes->lanesArea(), Qt::LeftButton, {}, QPoint(20, 9));
    pump();
    ChordEditBar* bar = lanes->editBar();
    ASSERT_TRUE(bar->isVisible());

    const QWidget* card = row->findChild<QFrame*>("takeRowCard");
    const int inside = card->contentsRect().width() - 20;  // less the card's padding
    EXPECT_GE(lanes->width(), inside - 2) << "the card is " << card->width() << " wide";
    EXPECT_EQ(bar->width(), lanes->width());
    const QWidget* buttons[] = {bar->nameLabel(), bar->changeButton(), bar->addAfterButton(),
                                bar->deleteButton(), bar->closeButton()};
    for (std::size_t i = 1; i < std::size(buttons); ++i)
        EXPECT_LE(buttons[i - 1]->geometry().right(), buttons[i]->geometry().left()) << i;
    testsupport::savePicture(row, "followed take in a wide window.png");
}

}  // namespace
}  // namespace cadrillo
