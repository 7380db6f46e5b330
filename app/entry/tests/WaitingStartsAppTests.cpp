// Starts that wait for their sounds, in the application main() builds, heard through a
// private sound server, with the loads held by the test: the button says Loading…, its
// press again calls the start off (the button idle again), and a start whose page was left
// never begins once its sounds are in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SidebarItem.h"
#include "app/metronome/MetronomeModel.h"
#include "app/pages/PartView.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/shell/MainWindow.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/RecordingControls.h"
#include "app/testing/HeldSounds.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Pictures.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"
#include "core/model/SongMeta.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

class WaitingStartsApp : public testsupport::LibraryWindowAppTest {
  protected:
    // The song "Song", whose click part is the drum part "Beat", with the piano part "Keys";
    // the song "Other"; the application over the held sounds, its window shown.
    void SetUp() override {
        auto [library, folder, keys] = makeSongWithKeys();
        keysID = keys.id;
        PackageFolders folders(library);
        const fs::path other =
            folders.createSong("Other", folders.createProject("Side"), std::nullopt);
        beatID = DrumParts(library).createDrumPart(folder, false, 7).id;
        library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) { meta.setClickPart(beatID); });
        songID = library.readMeta<SongMeta>(folder).meta.id;
        otherID = library.readMeta<SongMeta>(other).meta.id;
        AppModel::Services held = services();
        held.soundLoader = &sounds.loader();
        app = std::make_unique<CadrillworkApp>(*defaults, std::move(held));
        await(app->delegate().models().opening.open(dir / "Lib", false));
        MainWindow& window = app->mainWindow();
        window.resize(1500, 900);
        window.show();
        MetronomeSettings settings = app->delegate().metronome().settings();
        settings.countInBars = 1;
        settings.clickWhileRecording = true;
        app->delegate().metronome().setSettings(settings);
    }
    void TearDown() override {
        sounds.release();
        if (app) app->delegate().metronome().stop();
        pump();
        app.reset();
    }

    void show(const SidebarItem& item) {
        app->delegate().models().selection.setSelection(item);
        pump();
    }
    template <class View>
    View* shown() {
        // Only the page on screen: one left may wait for its deletion.
        for (View* view : app->mainWindow().findChildren<View*>())
            if (view->isVisible()) return view;
        return nullptr;
    }
    // Lets every held load go and runs the main thread until the sounds' answers came.
    void letTheSoundsIn() {
        sounds.release();
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return sounds.loader().isLoaded(InstrumentPreset::standardKit) &&
                       sounds.loader().isLoaded(InstrumentPreset::grandPiano);
            },
            testsupport::soundLoadBound));
        pump();
    }
    // Nothing plays, counts in or records, and nothing waits to.
    void nothingBegan() {
        PartsModel& parts = app->delegate().parts();
        TakesModel& takes = app->delegate().takes();
        EXPECT_EQ(parts.playing(), std::nullopt);
        EXPECT_EQ(parts.player().loading(), std::nullopt);
        EXPECT_EQ(parts.recording().recordingPartID(), std::nullopt);
        EXPECT_EQ(takes.phase(), TakesModel::Phase::idle);
        EXPECT_EQ(takes.recording().startingTakeSongID(), std::nullopt);
        EXPECT_FALSE(app->delegate().metronome().isPlaying());
        EXPECT_FALSE(app->delegate().metronome().partsPlaying());
    }

    testsupport::PrivatePulseAudio server;
    testsupport::HeldSounds sounds{fs::path(CADRILLO_SOURCE_DIR) / "resources/sounds"};
    // After the sounds: it goes first.
    std::unique_ptr<CadrillworkApp> app;
    UUID songID, otherID, beatID, keysID;
};

// The song page's Record waits for its click part's kit: pressed again it is Record once
// more; pressed and the page left, no take counts in once the kit is in.
TEST_F(WaitingStartsApp, RecordWaitingForTheBeatsKitIsCalledOffByAPressAndByLeavingThePage) {
    show(SidebarItem::song(songID));
    auto* controls = shown<RecordingControls>();
    ASSERT_TRUE(controls);
    QToolButton* record = controls->recordButton();
    TakesModel& takes = app->delegate().takes();

    record->click();
    pump();
    ASSERT_EQ(takes.recording().startingTakeSongID(), songID) << "it waits for the kit";
    EXPECT_EQ(record->text(), QStringLiteral("Loading…"));
    testsupport::savePicture(controls, "record-loading-kit.png");
    record->click();
    pump();
    EXPECT_EQ(takes.recording().startingTakeSongID(), std::nullopt) << "called off";
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    EXPECT_TRUE(record->isEnabled());
    testsupport::savePicture(controls, "record-called-off.png");

    record->click();
    pump();
    ASSERT_EQ(takes.recording().startingTakeSongID(), songID);
    show(SidebarItem::song(otherID));
    EXPECT_EQ(takes.recording().startingTakeSongID(), std::nullopt) << "its page was left";
    letTheSoundsIn();
    nothingBegan();
}

// A part page's Play and Record wait for their sounds: pressed again each is idle once
// more; pressed and the page left, nothing begins once the sounds are in.
TEST_F(WaitingStartsApp, APartPagesStartsWaitingForTheirSoundsAreCalledOffByAPressAndOnLeaving) {
    PartsModel& parts = app->delegate().parts();
    const auto beatPlays = PartsModel::Playing::part(beatID);
    const auto keysPlay = PartsModel::Playing::part(keysID);

    show(SidebarItem::part(songID, beatID));
    auto* drums = shown<DrumPartView>();
    ASSERT_TRUE(drums);
    QPushButton* play = drums->playButton();
    play->click();
    ASSERT_EQ(parts.player().loading(), beatPlays);
    EXPECT_EQ(play->text(), QStringLiteral("Loading…"));
    play->click();
    EXPECT_EQ(parts.player().loading(), std::nullopt) << "called off";
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    testsupport::savePicture(drums, "drum-play-called-off.png");
    play->click();
    ASSERT_EQ(parts.player().loading(), beatPlays);

    // The beat's page left while its play waits: it waits no more.
    show(SidebarItem::part(songID, keysID));
    EXPECT_EQ(parts.player().loading(), std::nullopt) << "its page was left";
    auto* keys = shown<PartView>();
    ASSERT_TRUE(keys);
    keys->playButton()->click();
    ASSERT_EQ(parts.player().loading(), keysPlay);
    keys->playButton()->click();
    EXPECT_EQ(parts.player().loading(), std::nullopt);
    EXPECT_EQ(keys->playButton()->text(), QStringLiteral("Play"));
    QPushButton* record = keys->recordButton();
    record->click();
    ASSERT_TRUE(parts.recording().isPreparing(keysID));
    EXPECT_EQ(record->text(), QStringLiteral("Loading…"));
    record->click();
    EXPECT_FALSE(parts.recording().isPreparing(keysID)) << "called off";
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    EXPECT_TRUE(keys->playButton()->isEnabled());
    testsupport::savePicture(keys, "part-record-called-off.png");
    record->click();
    ASSERT_TRUE(parts.recording().isPreparing(keysID));

    show(SidebarItem::song(otherID));
    EXPECT_FALSE(parts.recording().isPreparing(keysID)) << "its page was left";
    letTheSoundsIn();
    nothingBegan();
}

}  // namespace
}  // namespace cadrillo
