// The song player in the application as main() builds it: the album page's play-all
// buttons, the "Player" alert, and the mini and full players of the library window,
// playing through a private sound server.

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/export/views/ExportSheet.h"
#include "app/follow/views/ChordCard.h"
#include "app/follow/views/SlidingChords.h"
#include "app/follow/views/SyncedLyricsView.h"
#include "app/follow/views/SyncedSheet.h"
#include "app/kit/PageButton.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/AirPlayButton.h"
#include "app/player/views/FullPlayer.h"
#include "app/player/views/LyricsPanel.h"
#include "app/player/views/MiniPlayer.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PlayAllButtons.h"
#include "app/player/views/SymbolButton.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/TakeRow.h"
#include "app/testing/ShellFixture.h"
#include "app/window/LibraryRootView.h"
#include "core/library/PackageFolders.h"
#include "core/model/JSONValue.h"
#include "core/model/SongMeta.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/RecordFiles.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;

namespace {

// Drives the player and the export sheet by clicking the widgets of a running application, over a
// small library written to disk just before. Player::openLibrary() writes the songs, builds the
// application and shows its window; showAlbum() then selects an album, and buttons() finds the
// play-all row on its page. Checks on queued work come after settle(), processEvents() or a timed
// wait, because a click may return before its effect is there. The sound goes to a private server
// owned by the fixture, and the destructor takes the window's content and the application down in
// a fixed order.
void savePicture(const QImage& image, const std::string& name) {
    const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

// Until openLibrary() has run, app_ is null, so window(), root(), showAlbum() and buttons() may be
// called only after it.
class Player : public testsupport::ShellTest {
  protected:
    // The library window's content stops its watch of the folder, which ends at its next
    // tick while the models are still there; then the application goes.
    ~Player() override {
        // A test that stopped before the application was built has no window to empty.
        if (app_) delete window().centralWidget();
        // Time in the fixture moves when the clock is advanced, so the watch's next tick has to be
        // brought about here; settling and processing events after each step lets the work it
        // wakes finish.
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            settle();
            QApplication::processEvents();
        }
        app_.reset();
    }

    // Album "Quiet" with a song without takes, album "Loud" with a song with one; `shape`
    // changes that song before the library opens.
    void openLibrary(const std::function<void(SongMeta&, const fs::path&)>& shape = {}) {
        // The library is written completely before the application exists, so opening it reads the
        // finished state.
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        folders.createSong("Unrecorded", band, folders.createAlbum("Quiet", band));
        const fs::path song =
            folders.createSong("Recorded", band, folders.createAlbum("Loud", band));
        fs::create_directories(song / "takes");
        // 48000 * 4 samples at 48000 a second make a take of 4 seconds, one channel at a constant
        // level. Timelines added to this take should stay within those 4 seconds.
        testsupport::writeFloatWAV(song / "takes" / "take.wav",
                                   {std::vector<float>(48000 * 4, 0.1f)}, 48000);
        // Read back from what createSong() wrote, so the song keeps its id and its other fields
        // when the record is written again.
        SongMeta meta =
            SongMeta::fromJSON(JSONValue::parse(testsupport::readFile(song / "song.json")));
        Take take(UUID::random(), "take.wav", "Take 1", Date{});
        meta.takes.push_back(take);
        // A take alone is not enough for the album page: play-all goes by the current take, which
        // the song in "Quiet" lacks.
        meta.currentTakeID = take.id;
        // Called once the take is in the record, so a shape may change takes[0] or append further
        // takes, and before the write, so its changes are what the library reads.
        if (shape) shape(meta, song);
        testsupport::writeRecord(song, meta);
        // As main() builds it.
        LibraryRootView::install();
        app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        await(app_->delegate().models().opening.open(dir / "Lib", false));
        window().resize(1100, 720);
        window().show();
        settle();
    }
    MainWindow& window() { return app_->mainWindow(); }
    // Throws instead of returning null, so a window without a library fails the test with a
    // message and callers can use the reference unchecked.
    LibraryRootView& root() {
        auto* found = window().findChild<LibraryRootView*>();
        if (!found) throw std::runtime_error("the window shows no library");
        return *found;
    }
    // Albums are matched by title; a title that is not found leaves the selection as it was.
    void showAlbum(const std::string& title) {
        LibraryModels& models = app_->delegate().models();
        for (const auto& project : models.model.snapshot().projects)
            for (const auto& album : project.albums)
                if (album.meta.title == title)
                    models.selection.setSelection(SidebarItem::album(album.meta.id));
        settle();
        QApplication::processEvents();
    }
    // Looked up afresh at each call, because another selection may bring another page; null when
    // the window shows no play-all row.
    PlayAllButtons* buttons() { return window().findChild<PlayAllButtons*>(); }

    // Declared before app_, so the server is running before the application starts and is still
    // there when it goes.
    testsupport::PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app_;
};

TEST_F(Player, PlayWithNothingToPlayShowsThePlayerAlert) {
    openLibrary();
    showAlbum("Quiet");
    ASSERT_NE(buttons(), nullptr);
    // With no current take the export button is disabled, while the play button still takes the
    // click and answers with the alert.
    EXPECT_FALSE(buttons()->exportButton()->isEnabled());
    EXPECT_EQ(buttons()->playButton()->toolTip(), "Pick a current take on songs to play them here");
    QTest::mouseClick(buttons()->playButton(), Qt::LeftButton);
    settle();
    QApplication::processEvents();
    ASSERT_NE(root().alert(), nullptr);
    EXPECT_EQ(root().alert()->text(), "Player");
    EXPECT_EQ(root().alert()->informativeText(),
              "Nothing to play yet: pick a current take on the songs first (at the top of each "
              "song).");
    // The refused play must leave no queue behind, not just show a message.
    EXPECT_FALSE(app_->delegate().nowPlaying().queue());
    // Dismissing the alert is what clears the model's error, as the last check shows.
    root().alert()->buttons()[0]->click();
    settle();
    EXPECT_FALSE(app_->delegate().nowPlaying().errorMessage());
}

TEST_F(Player, PlayAllFillsTheMiniPlayerWhoseBarOpensTheFullPlayer) {
    // Loaded before the application starts, so that the route menu has a second output to offer.
    server.loadSink("second", "Second");
    openLibrary();
    showAlbum("Loud");
    ASSERT_NE(buttons(), nullptr);
    EXPECT_EQ(buttons()->playButton()->toolTip(), "Plays each song's current take");
    QTest::mouseClick(buttons()->playButton(), Qt::LeftButton);
    settle();
    QApplication::processEvents();
    NowPlayingModel& player = app_->delegate().nowPlaying();
    // The text after << is evaluated only when the check fails, that is when there is a message,
    // so the empty optional is not read.
    EXPECT_FALSE(player.errorMessage()) << player.errorMessage()->toStdString();
    EXPECT_TRUE(player.isPlaying());
    MiniPlayer* mini = root().miniPlayer();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->isVisible());
    EXPECT_EQ(mini->titleLabel()->text(), "Recorded");
    savePicture(testsupport::grabbed(window()), "window-mini-player");
    QTest::mouseClick(mini->bar(), Qt::LeftButton, {}, QPoint(60, 20));
    QApplication::processEvents();
    EXPECT_TRUE(player.showingFullPlayer());
    ASSERT_NE(root().fullPlayer(), nullptr);
    // The mini player is hidden but not deleted while the full one is open, so the pointer is
    // still good here.
    EXPECT_FALSE(mini->isVisible());

    // The route menu of the full player moves the sound to the second output.
    // The menu lists the devices as last read, which the device question answers a moment
    // after the player shows.
    AirPlayButton& route = *root().fullPlayer()->routeButton();
    QAction* second = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Filled again on each try, since a menu filled before the devices were read would
            // lack the second output. The wait ends as soon as the action is found, so the pointer
            // comes from the latest filling.
            route.fillMenu();
            for (QAction* action : route.routeMenu()->actions())
                if (action->text() == "Second") second = action;
            return second != nullptr;
        },
        5000));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isChecked());
    second->trigger();
    settle();
    // The stored choice is the sink's name, "second", and not the label "Second" that the menu
    // shows.
    EXPECT_EQ(defaults->data(AudioOutputDevice::choiceKey), "second");
    // The stream opens again there on the engine's own thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player.engine().engine().currentOutputDevice() == "second"; }, 5000));
    EXPECT_TRUE(player.isPlaying());
    player.pause();
}

// A take played from its row is the take the player names: a failure to play it says which
// take, and the full player is titled with it, its song in the line below, and opens beside
// the take's lyrics rather than with half the window empty.
TEST_F(Player, ATakePlayedFromItsRowIsNamedByItsTake) {
    // The second take has a WAV name but plain text inside, so it is listed like a take and fails
    // when it is played. Take 1 stays the current take.
    openLibrary([](SongMeta& meta, const fs::path& song) {
        testsupport::writeFile(song / "takes" / "broken.wav", "not audio at all");
        meta.takes.push_back(Take(UUID::random(), "broken.wav", "Take 2", Date{}));
    });
    LibraryModels& models = app_->delegate().models();
    const SongNode* recorded = nullptr;
    for (const auto& project : models.model.snapshot().projects)
        for (const auto& album : project.albums)
            for (const auto& song : album.songs)
                if (song.meta.title == "Recorded") recorded = &song;
    ASSERT_TRUE(recorded);
    models.selection.setSelection(SidebarItem::song(recorded->id()));
    // Rows are searched by title each time instead of being kept, since the page may build them
    // anew; null means the row is not there yet.
    const auto row = [&](const std::string& title) -> TakeRow* {
        for (TakeRow* each : window().findChildren<TakeRow*>())
            if (each->take().title == title) return each;
        return nullptr;
    };
    // The song page fills in over several turns of the event loop, so both rows are awaited before
    // the first click.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            QApplication::processEvents();
            return row("Take 1") && row("Take 2");
        },
        20000));
    NowPlayingModel& player = app_->delegate().nowPlaying();

    QTest::mouseClick(row("Take 2")->widgets().playButton, Qt::LeftButton);
    settle();
    QApplication::processEvents();
    ASSERT_TRUE(player.errorMessage());
    // Only the beginning is compared: after the colon comes the reason for the failure, which is
    // not fixed here.
    EXPECT_TRUE(player.errorMessage()->startsWith(
        QStringLiteral("\u201CTake 2\u201D of \u201CRecorded\u201D couldn't be played: ")))
        << player.errorMessage()->toStdString();
    ASSERT_TRUE(root().alert());
    // The alert is closed before the next click, and playing Take 1 must then leave no error.
    root().alert()->buttons()[0]->click();
    QApplication::processEvents();

    QTest::mouseClick(row("Take 1")->widgets().playButton, Qt::LeftButton);
    settle();
    QApplication::processEvents();
    EXPECT_FALSE(player.errorMessage());
    EXPECT_TRUE(player.isPlaying());
    player.pause();
    QTest::mouseClick(root().miniPlayer()->bar(), Qt::LeftButton, {}, QPoint(60, 20));
    QApplication::processEvents();
    FullPlayer& full = *root().fullPlayer();
    // Animations run on real time. Moving the running ones to their end gives the final layout at
    // once, for the checks and for the picture.
    for (QAbstractAnimation* animation : full.findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->totalDuration());
    QApplication::processEvents();
    EXPECT_EQ(full.panel(), FullPlayer::Panel::lyrics) << "the take beside its lyrics";
    EXPECT_TRUE(full.isWideLayout());
    EXPECT_EQ(full.titleLabel()->text(), "Take 1");
    // The line reads song, project, album; the song moves down here because the title above is the
    // take's.
    EXPECT_EQ(full.contextLabel()->text(), "Recorded \u00B7 Band \u00B7 Loud");
    savePicture(testsupport::grabbed(full), "full-player-take");
}

TEST_F(Player, TheFullPlayersLyricsFollowAFollowedTakeWithItsChordStrip) {
    openLibrary([](SongMeta& meta, const fs::path& song) {
        // The second line has no stored timing, so the view has to supply one for it.
        testsupport::writeFile(song / "lyrics.md", "Down by the river\nwe sang");
        meta.follow = true;
        // The stored line runs from 1 to 2.5 s and has four word starts and four flags, one for
        // each word of "Down by the river".
        meta.takes[0].lyricTimeline =
            std::vector<LyricLineTiming>{{"Down by the river",
                                          Seconds(1),
                                          Seconds(2.5),
                                          {Seconds(1), Seconds(1.5), Seconds(2), Seconds(2.2)},
                                          {true, true, true, true},
                                          false}};
        // The two chords share the take's 4 seconds and change at 2 s, so at 1 s the first is
        // sounding and the second is still to come.
        meta.takes[0].chordTimeline =
            std::vector<ChordSpan>{{Seconds(0), Seconds(2), "C#m7", std::nullopt, false},
                                   {Seconds(2), Seconds(4), "G", std::nullopt, false}};
    });
    showAlbum("Loud");
    QTest::mouseClick(buttons()->playButton(), Qt::LeftButton);
    settle();
    QApplication::processEvents();
    NowPlayingModel& player = app_->delegate().nowPlaying();
    // Paused, so that the position changes only through the clicks and seeks below and the checks
    // do not race the sound.
    player.pause();
    QTest::mouseClick(root().miniPlayer()->bar(), Qt::LeftButton, {}, QPoint(60, 20));
    QApplication::processEvents();
    FullPlayer& full = *root().fullPlayer();
    QTest::mouseClick(full.lyricsButton(), Qt::LeftButton);
    QApplication::processEvents();
    auto* lyrics = qobject_cast<LyricsPanel*>(full.panelView());
    ASSERT_NE(lyrics, nullptr);
    // The panel hands out a general widget; the cast gives null unless the application has put its
    // own synced view there.
    auto* synced = qobject_cast<SyncedLyricsView*>(lyrics->syncedView());
    ASSERT_NE(synced, nullptr) << "the application registers the synced lyrics";
    ASSERT_NE(synced->chords(), nullptr);
    // The stored line, and the next line of the lyrics with a timing made up for it.
    ASSERT_EQ(synced->sheet()->rows().size(), 2u);
    QWidget* row = synced->sheet()->rows()[0];
    // A click on a lyric row seeks to the start of its line, which is 1 s for the first row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_NEAR(player.details().currentTime(player.details().currentTake()->id)->value(), 1, 1e-6);
    // Called directly so that the sheet takes up the new position now; row 0 must then be the
    // current one.
    synced->follow();
    EXPECT_EQ(synced->sheet()->current(), 0u);

    // The strip stands whole inside the panel, and its chords are named as they sound at
    // the player's key.
    const auto cardNames = [&] {
        // The view is fetched again at each call, so the names are right even if a change of key
        // has replaced it. Without a view or a strip the list stays empty and the comparison fails
        // rather than crashing.
        auto* view = qobject_cast<SyncedLyricsView*>(lyrics->syncedView());
        QStringList names;
        if (!view || !view->chords()) return names;
        // Lays the cards out for the player's present position before their names are read.
        view->chords()->frame();
        for (const auto& [index, card] : view->chords()->cards())
            if (auto* name = qobject_cast<QLabel*>(card->picture())) names << name->text();
        return names;
    };
    EXPECT_EQ(cardNames(), (QStringList{"C#m7", "G"}));
    // The player's entrance and the panel's spring, run to their ends.
    for (QAbstractAnimation* animation : full.findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->totalDuration());
    QApplication::processEvents();
    // Both rectangles are mapped into the full player's coordinates, as positions in different
    // parents can't be compared directly.
    const QRect panel(lyrics->mapTo(&full, QPoint()), lyrics->size());
    for (const auto& [index, card] : synced->chords()->cards()) {
        const QRect shown(card->mapTo(&full, QPoint()), card->size());
        EXPECT_TRUE(full.rect().contains(shown)) << "card " << index;
        EXPECT_GE(shown.left(), panel.left()) << "card " << index;
    }
    savePicture(testsupport::grabbed(full), "full-player-chord-strip");

    // The sounding chord, pushed out at the left by the next, is gone before the strip's
    // edge cuts into its name, as coming chords are at the right edge.
    for (const double second : {1.0, 1.1, 1.2, 1.3, 1.35, 1.45, 1.6, 1.9}) {
        // All these times lie before the change at 2 s, so the first chord is still sounding while
        // the next pushes it out. The strip is then laid out by hand for the new position.
        player.seek(Seconds(second));
        synced->chords()->frame();
        for (const auto& [index, card] : synced->chords()->cards()) {
            const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
            ASSERT_NE(fade, nullptr);
            // What counts is where the name's ink begins, not the card's edge. With inkLeft at 10,
            // a card at x = -8 has its ink at 2 and may still show, while one at -12 has it at -2
            // and must be wholly faded.
            if (card->x() + card->inkLeft() < 0) {
                EXPECT_EQ(fade->opacity(), 0) << "card " << index << " at " << second << " s";
            }
        }
    }
    player.seek(Seconds(1.45));
    synced->chords()->frame();
    QApplication::processEvents();
    savePicture(testsupport::grabbed(full), "full-player-chord-strip-pushed");
    // Back to 1 s, where both chords are on the strip, before the names are compared.
    player.seek(Seconds(1));
    // Two semitones up turns C# into D#, which is written as Eb here, and G into A. Setting 0
    // afterwards must bring back the stored names, so the shift is not applied on top of the last
    // one.
    player.speed().setSemitones(2);
    QApplication::processEvents();
    EXPECT_EQ(cardNames(), (QStringList{"Ebm7", "A"}));
    savePicture(testsupport::grabbed(full), "full-player-chord-strip-up-two");
    player.speed().setSemitones(0);
    QApplication::processEvents();
    EXPECT_EQ(cardNames(), (QStringList{"C#m7", "G"}));
}

TEST_F(Player, TheAlbumsExportButtonOpensTheExportSheetThatWritesTheTakes) {
    openLibrary();
    showAlbum("Loud");
    ASSERT_NE(buttons(), nullptr);
    QTest::mouseClick(buttons()->exportButton(), Qt::LeftButton);
    auto* sheet = qobject_cast<ExportSheet*>(buttons()->exportSheet());
    // A null sheet here means that the button opened nothing or something other than an
    // ExportSheet.
    ASSERT_NE(sheet, nullptr) << "the application registers the export sheet";
    EXPECT_TRUE(sheet->isVisible());
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    settle();
    QApplication::processEvents();
    ASSERT_EQ(sheet->exportModel().files().size(), 1u);
    // The name is made of the two-digit track number and the song's title, not the take's.
    EXPECT_EQ(sheet->exportModel().files()[0].filename(), "01 Recorded.m4a");
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // The sheet is deleted later through a posted event, which a plain processEvents() call
    // outside an event loop does not carry out, so it is sent explicitly. The buttons must then
    // report no sheet.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(buttons()->exportSheet(), nullptr);
}

}  // namespace
