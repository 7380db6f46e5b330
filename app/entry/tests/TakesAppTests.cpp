// Takes played and analysed by the application as main() builds it, heard through a
// private sound server.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "app/analysis/views/BeatsSheet.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/export/views/ExportSheet.h"
#include "app/follow/views/FollowLanes.h"
#include "app/library/SidebarItem.h"
#include "app/player/NowPlayingModel.h"
#include "app/song/views/TakeRow.h"
#include "app/song/views/TakeRowMenu.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/ChordEditBar.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/RecordingControls.h"
#include "app/testing/FollowValues.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Parecord.h"
#include "app/testing/Pictures.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/testing/HungServer.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using testsupport::PrivatePulseAudio;

// Runs takes through a whole application against a private sound server: playing, analysis, the
// take rows with their lanes and sheets, and filing a recording. openLibrary writes a song with
// one generated take to disk, lets the test reshape its record, and then builds the application
// and opens the library in it, so whatever must be in place at the start belongs in `shape` or
// before that call. The tests poll with qWaitFor and pump, because rows and pages are built and
// replaced while events run. Pointers to rows are therefore looked up again after a change.
class TakesInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    // Set before openLibrary builds the application, so the analysis cache lands in the test's own
    // folder, where the first test looks for it.
    TakesInTheApp() { qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str())); }
    ~TakesInTheApp() override {
        if (app_) {
            // The window's content is deleted while the application and its models still live, and
            // pump runs what that leaves queued before the rest goes. Deleting the null that
            // findChild gives when there is no such view does nothing.
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
        // The environment belongs to the whole process, so the variable must not reach the tests
        // that run after this one.
        qunsetenv("XDG_CACHE_HOME");
    }

    // A song whose take is 6 s of 440 Hz, opened in the application; `shape` changes the
    // song's record and its take before.
    void openLibrary(const std::function<void(SongMeta&)>& shape = {}) {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        // 6 s at 48000 samples a second make 288000 samples. One period of 440 Hz is about 109
        // samples, so the first peak, 0.5, comes near sample 27.
        std::vector<float> tone(6 * 48000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
        fs::create_directories(songFolder / "takes");
        testsupport::writeFloatWAV(songFolder / "takes" / "tone.wav", {tone}, 48000);
        take = SongTakes(library).recordTake(Take(UUID::random(), "tone.wav", "Take 1", Date()),
                                             songFolder);
        // Runs after the take is recorded, so meta.takes already holds "Take 1" and the files
        // under songFolder can be copied or added to.
        if (shape) library.updateMeta<SongMeta>(songFolder, shape);
        app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        app_->mainWindow().show();
        pump();
        await(app_->delegate().models().opening.open(dir / "Lib", false));
        pump();
    }
    // Looked up in the model at each call, so it gives the song as it is now, with takes added
    // since. Needs openLibrary to have run, because it takes the first song of the first project.
    const SongNode& song() const {
        return *app_->delegate().models().model.snapshot().song(
            app_->delegate().models().model.snapshot().projects.front().unsorted.front().id());
    }

    // Declared before app_, so it is destroyed after it and the application never outlives its
    // sound server.
    PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app_;
    fs::path songFolder;
    Take take;
};

TEST_F(TakesInTheApp, APlayedTakeIsHeardUntilItIsPausedAndItsAnalysisIsCached) {
    // Listens to the monitor of the sink the application plays into, and starts before playback so
    // that the beginning is not lost.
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

    // The first call has no result to give yet; the analysis turns up in analyses() once pump has
    // let the work finish.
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
            // Four chords of 1.5 s fill the 6 s take without a gap, and both lyric lines lie
            // within it.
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
            // Found anew at each poll, because the row may not exist yet or may have been replaced
            // since the last one.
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
    // Two pixels of slack: with contents 1000 wide, `inside` is 980 and lanes of 978 still pass.
    EXPECT_GE(lanes->width(), inside - 2) << "the card is " << card->width() << " wide";
    EXPECT_EQ(bar->width(), lanes->width());
    const QWidget* buttons[] = {bar->nameLabel(), bar->changeButton(), bar->addAfterButton(),
                                bar->deleteButton(), bar->closeButton()};
    // Starts at 1 so that each widget is compared with its left neighbour. QRect::right() is left
    // + width - 1: a button at 0 that is 50 wide ends at 49, so a neighbour at 50 passes and one
    // at 48 fails.
    for (std::size_t i = 1; i < std::size(buttons); ++i)
        EXPECT_LE(buttons[i - 1]->geometry().right(), buttons[i]->geometry().left()) << i;
    testsupport::savePicture(row, "followed take in a wide window.png");
}

// The take row's sheets, opened from its menu, dim the window and carry their outline,
// where no window manager frames them.
TEST_F(TakesInTheApp, TheTakeRowsSheetsDimTheWindowAndCarryAnOutline) {
    openLibrary();
    MainWindow& window = app_->mainWindow();
    window.resize(1200, 800);
    app_->delegate().models().selection.setSelection(SidebarItem::song(song().id()));
    TakeRow* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pump();
            return (row = window.findChild<TakeRow*>()) != nullptr;
        },
        20000));
    // The sheets are looked up through functions because each exists only after its menu item is
    // triggered. The doubled && is Qt's way to write a plain ampersand in a menu text, and text()
    // returns it doubled.
    const struct {
        const char* item;
        const char* picture;
        std::function<QDialog*()> sheet;
    } sheets[] = {
        {"Bars && Beats…", "beats-sheet-over-window.png",
         [&]() -> QDialog* { return window.findChild<BeatsSheet*>(); }},
        {"Export…", "export-sheet-over-window.png",
         [&]() -> QDialog* { return window.findChild<ExportSheet*>(); }},
    };
    for (const auto& each : sheets) {
        QMenu menu;
        TakeRowMenu::fill(menu, *row);
        QAction* item = nullptr;
        for (QAction* action : menu.actions())
            if (action->text() == QString::fromUtf8(each.item)) item = action;
        ASSERT_TRUE(item) << each.item;
        item->trigger();
        pump();
        QDialog* sheet = each.sheet();
        ASSERT_TRUE(sheet && sheet->isVisible()) << each.item;
        auto* shade = window.findChild<QWidget*>(QStringLiteral("sheetShade"));
        ASSERT_TRUE(shade) << each.item;
        EXPECT_TRUE(shade->isVisible());
        // The shade's geometry is in the window's coordinates, so equality with rect() means that
        // it covers the whole window.
        EXPECT_EQ(shade->geometry(), window.rect());
        auto* outline = sheet->findChild<QWidget*>(QStringLiteral("sheetOutline"));
        ASSERT_TRUE(outline) << each.item;
        EXPECT_EQ(outline->geometry(), sheet->rect());
        testsupport::savePicture(&window, each.picture);
        testsupport::savePicture(sheet, std::string("outlined-") + each.picture);
        sheet->close();
        pump();
        // The shade must go with its sheet; one left over would also be found in the next round
        // and taken for that sheet's own.
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("sheetShade"))) << each.item;
    }
}

// With the page scrolled to the middle of the takes and the focus on a row's control, a
// star given (its row made anew), a new take and a deletion leave the page where it was
// and the focus on the same control, so the next click or key lands where aimed.
TEST_F(TakesInTheApp, ThePageKeepsItsScrollWhenTheTakesRowsChange) {
    constexpr int takeCount = 9;
    openLibrary([this](SongMeta& meta) {
        // Counts from 2 because openLibrary has recorded "Take 1" already. Each take gets its own
        // copy of the sound file.
        for (int i = 2; i <= takeCount; ++i) {
            const std::string file = "tone" + std::to_string(i) + ".wav";
            fs::copy_file(songFolder / "takes" / "tone.wav", songFolder / "takes" / file);
            meta.takes.emplace_back(UUID::random(), file, "Take " + std::to_string(i), Date());
        }
        // The takes first, the lyrics and the checklist with their controls below them.
        std::erase(meta.sectionOrder, std::string("takes"));
        // Removed first and then put in front, so "takes" stands in the order once, whether or not
        // it was there before.
        meta.sectionOrder.insert(meta.sectionOrder.begin(), "takes");
    });
    // Lies outside the library, as a file to import would; the row made for it is titled "New"
    // after the file.
    fs::copy_file(songFolder / "takes" / "tone.wav", dir / "New.wav");
    MainWindow& window = app_->mainWindow();
    window.resize(1100, 640);
    LibraryModels& models = app_->delegate().models();
    const UUID songID = song().id();
    models.selection.setSelection(SidebarItem::song(songID));
    // Searches the visible rows at each call and gives null when none has the title. A row pointer
    // must not be kept across a change, since the row may be deleted and made anew.
    const auto rowTitled = [&](const std::string& title) -> TakeRow* {
        for (TakeRow* row : window.findChildren<TakeRow*>())
            if (row->isVisible() && row->take().title == title) return row;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pump();
            return rowTitled("Take 1") && rowTitled("Take 9");
        },
        20000));
    QScrollArea* page = nullptr;
    for (QWidget* up = rowTitled("Take 5")->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) page = scroll;
    ASSERT_TRUE(page) << "the song page scrolls";
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Each change is stored once its row is drawn anew, is there or is gone.
    QPointer<TakeRow> aimed;
    // The order matters: the deletion comes last because the other two changes scroll to and focus
    // "Take 5". After the star a new "Take 5" must replace the old row, and after the deletion
    // there must be none.
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<bool()> stored;
    } changes[] = {
        {"a star given", [&] { rowTitled("Take 5")->widgets().starButton->click(); },
         [&] { return aimed.isNull() && rowTitled("Take 5"); }},
        {"a new take", [&] { models.takes.importTakes({dir / "New.wav"}, songID); },
         [&] { return rowTitled("New") != nullptr; }},
        {"a deletion", [&] { rowTitled("Take 5")->deleteTake(); },
         [&] { return aimed.isNull() && !rowTitled("Take 5"); }},
    };
    for (const auto& each : changes) {
        // The margin of half the viewport brings the row near the middle, so the page has room to
        // slip either way.
        page->ensureWidgetVisible(rowTitled("Take 5"), 0, page->viewport()->height() / 2);
        // The keyboard's focus on a control of a row, as Tab or the row's menu leave it.
        rowTitled("Take 5")->widgets().menuButton->setFocus(Qt::TabFocusReason);
        pump();
        // Read after pump, so that scrolling caused by the focus itself is part of the starting
        // value.
        const int scrolled = page->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the row lies below the first screen of the page";
        aimed = rowTitled("Take 5");
        each.make();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                pump();
                return rowTitled("Take 1") && each.stored();
            },
            20000))
            << each.change;
        // One more round of events, so that a late change of scroll or focus would still be
        // caught.
        pump();
        EXPECT_EQ(page->verticalScrollBar()->value(), scrolled) << each.change;
        // After the deletion there is no such row, and just the scroll position is checked.
        if (TakeRow* row = rowTitled("Take 5")) {
            EXPECT_TRUE(row->widgets().menuButton->hasFocus())
                << each.change << ": the focus goes to the same control of the new row";
        }
    }
    testsupport::savePicture(&window, "takes-page-after-a-deletion.png");
}

// A sound server that has stopped answering (SIGSTOP) holds only the devices' questions,
// each page's pickers among them: with the application's pool as small as on two cores,
// song pages open and are read, and a recording is filed, while the server stays stopped.
TEST_F(TakesInTheApp, WithTheSoundServerStoppedPagesOpenAndARecordingIsFiled) {
    openLibrary([this](SongMeta&) {
        testsupport::writeFile(songFolder / "lyrics.md", "Every page is read\n");
    });
    // With two threads, device questions asked on this pool would soon leave none for reading
    // pages or filing the recording.
    pool.setMaxThreadCount(2);
    MainWindow& window = app_->mainWindow();
    window.resize(1200, 900);
    LibraryModels& models = app_->delegate().models();
    const UUID songID = song().id();
    const UUID projectID = models.model.snapshot().projects.front().id();
    // True once a visible text card shows the words from lyrics.md, which means the file was read
    // and not just that the page was built. A section may have no editor, hence the check before
    // its text is asked for.
    const auto lyricsShown = [&] {
        for (auto* section : window.findChildren<TextSectionView*>())
            if (section->isVisible() && section->editor() &&
                section->editor()->toPlainText().contains("Every page is read"))
                return true;
        return false;
    };
    // Stopped only after openLibrary, so the application starts and opens the library with a
    // server that answers.
    testsupport::HungServer hung(server, std::chrono::seconds(60));
    // Three visits to the song against two threads: if each page's questions held a thread, the
    // third page could no longer be read.
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        models.selection.setSelection(SidebarItem::song(songID));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                pump();
                // The recording controls must be there too, so that the page has its pickers and
                // their questions to the stopped server.
                return lyricsShown() && window.findChild<RecordingControls*>();
            },
            30000))
            << "the page was never read";
        if (open == 0) testsupport::savePicture(&window, "song page, sound server stopped.png");
        // Leaves the song, so that the next round opens its page again instead of finding it
        // already shown.
        models.selection.setSelection(SidebarItem::project(projectID));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                pump();
                return !lyricsShown();
            },
            30000));
    }

    TakesModel& takes = app_->delegate().takes();
    const Take recorded(UUID::random(), "", "Take 2", Date());
    // The recording is named by the take's id in the recorder's folder; the take itself has no
    // file name yet. Its sound is 48000 samples, 1 s, at a steady 0.25.
    const fs::path audio = takes.recorder().folder() / (recorded.id.text() + ".wav");
    fs::create_directories(audio.parent_path());
    testsupport::writeFloatWAV(audio, {std::vector<float>(48000, 0.25f)}, 48000);
    bool filed = false;
    takes.fileRecording(RecordingNote{songID, recorded}, audio, [&] { filed = true; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QApplication::processEvents();
            return filed;
        },
        30000))
        << "the recording was never filed";
    const auto& filedTakes = song().meta.takes;
    EXPECT_TRUE(
        std::ranges::any_of(filedTakes, [&](const Take& each) { return each.id == recorded.id; }));
    // Filing takes the file out of the recorder's folder, so nothing stays behind there.
    EXPECT_FALSE(fs::exists(audio));
    // Comes last, so that the page visits and the filing above all ran against the stopped server.
    EXPECT_TRUE(hung.thaw()) << "something waited for the stopped server";
}

}  // namespace
}  // namespace cadrillo
