/*
 * Tests the set list page from its widgets down to the list's file, on a clock that only the test
 * moves. Edits change the page's draft, and a waiting save writes the draft to disk half a second
 * after the last edit, or at once when the page is hidden. Tests therefore compare draft(), which
 * changes immediately, with onDisk(), which follows later. The page is built at the first call of
 * page(), so whatever it should find when it opens has to be set up before that call.
 */
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>

#include "app/export/LyricSheetRenderer.h"
#include "app/kit/PageButton.h"
#include "app/pages/Confirmation.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/SetListDraft.h"
#include "app/pages/SetListPage.h"
#include "app/pages/tests/PagesFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SetLists.h"
#include "core/testing/FileSizeLimit.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::PagesTest;

namespace {

class SetListPages : public PagesTest {
  protected:
    // The library and the list are complete on disk before the model is made and opens them, so
    // the first snapshot already holds the list.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path record = folders.createAlbum("Record", band);
        const fs::path a = folders.createSong("A", band, record);
        folders.createSong("B", band, std::nullopt);
        library.updateMeta<SongMeta>(a, [](SongMeta& meta) {
            meta.key = "Em";
            meta.bpm = MeterBPM(92);
        });
        file = SetLists(library).createSetList("Gig");
        SetList list = SetLists::readSetList(library, file);
        // One entry of each kind, with two songs the library has and one it lacks. Tests rely on
        // this order: songs at 0, 2 and 4, a break at 1 and a line kept as written at 3.
        list.entries = {SetListSong{std::nullopt, "A", ""}, SetList::Divider{"Break"},
                        SetListSong{std::nullopt, "B", ""}, SetList::Other{"% as written"},
                        SetListSong{std::nullopt, "Missing", ""}};
        SetLists(library).saveSetList(list, file);
        // The lyric sheets are made as the application makes them.
        AppModel::Services s = pageServices();
        s.lyricSheets = std::make_shared<LyricSheetRenderer>(LyricSheetRenderer::registeredFaces());
        makeModel(std::move(s));
        await(models->opening.open(dir / "Lib", false));
        // Gig mode as the application opens it, noted here.
        LibraryPages::filledSlots().gigMode = [this](SetListPage&, const SetList&, int start) {
            gigOpenedAt = start;
        };
    }
    // The slot outlives the fixture and its function holds a pointer to it, so it has to be
    // cleared before the fixture goes.
    void TearDown() override { LibraryPages::filledSlots().gigMode = nullptr; }

    // Refers into the model's current snapshot, so tests ask for it again after a reload and do
    // not keep it.
    const SetListNode& node() { return model->snapshot().setLists.front(); }
    SetListPage& page() {
        // Built on first use and then kept. Until then a test can still change the clock, the file
        // or the slots and have the page open with the change in place.
        if (!page_) {
            page_ = std::make_unique<SetListPage>(models->model, models->setLists,
                                                  models->lyricSheets, node());
            page_->resize(900, 700);
            page_->show();
        }
        return *page_;
    }
    SetList onDisk() { return SetLists::readSetList(*model->library(), file); }
    void typeInTitle(const QString& text) { QTest::keyClicks(page().titleField(), text); }
    // What the detail pane does after a reload: hands the page its new node.
    void handNode() {
        // Reloading the model alone does not pass the page its new node; this call does, with the
        // node taken from the latest snapshot.
        DetailView::Item item{DetailView::PageKind::setList};
        item.setList = &node();
        page().itemChanged(item);
    }

    fs::path file;
    std::optional<int> gigOpenedAt;
    std::unique_ptr<SetListPage> page_;
};

}  // namespace

TEST_F(SetListPages, TheDatePromptIsTodayInTheFormOfItsExample) {
    const QLocale before;
    // The expected text depends on the language and on the order of day and month, so the default
    // locale is fixed here and put back at the end for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Friday evening where the computer is.
    const QDateTime friday(QDate(2026, 3, 13), QTime(21, 30));
    clock->setWallTime(std::chrono::system_clock::time_point(
        std::chrono::milliseconds(friday.toMSecsSinceEpoch())));
    EXPECT_EQ(page().dateField()->placeholderText(), "Fri 13 Mar");
    savePicture(page(), "set-list-date-prompt");
    // Past midnight, the page shown again offers the new day.
    clock->advance(3h);
    // Three hours after 21:30 on Friday it is 00:30 on Saturday. The page is not rebuilt; showing
    // it again is what refreshes the prompt.
    page().hide();
    page().show();
    EXPECT_EQ(page().dateField()->placeholderText(), "Sat 14 Mar");
    QLocale::setDefault(before);
}

TEST_F(SetListPages, FiveEditsGiveOneWriteHalfASecondAfterTheLast) {
    // Built before the spy starts, so that nothing the page does on opening is counted as a save.
    page();
    QSignalSpy saves(model, &AppModel::snapshotChanged);
    page().titleField()->setCursorPosition(3);
    for (int i = 0; i < 5; ++i) {
        typeInTitle(QStringLiteral("!"));
        // No advance after the fifth keystroke, so the clock stands at that edit when the wait
        // begins. By then 400 ms have passed since the first one, and a timer that did not restart
        // would fire only 100 ms later.
        if (i < 4) clock->advance(100ms);
    }
    // One millisecond short of the delay: neither the file nor the snapshot may have changed yet.
    clock->advance(499ms);
    EXPECT_EQ(onDisk().title, "Gig");
    EXPECT_EQ(saves.count(), 0);
    clock->advance(1ms);
    EXPECT_EQ(onDisk().title, "Gig!!!!!");
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(fs::path(node().name), file.filename()) << "a new title does not rename the file";
    // A long wait afterwards shows that the save ran once and left no timer behind.
    clock->advance(10s);
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(SetListPages, LeavingThePageWritesAtOnce) {
    typeInTitle(QStringLiteral(" Night"));
    EXPECT_TRUE(page().drafting().isSaveWaiting());
    // Hiding the page does not wait for the clock, which has not moved since the typing.
    page().hide();
    EXPECT_EQ(onDisk().title, "Gig Night");
    EXPECT_FALSE(page().drafting().isSaveWaiting());
    // Destroying the page and moving past the delay must not lead to another write.
    page_.reset();
    clock->advance(1s);
    EXPECT_EQ(onDisk().title, "Gig Night");
}

TEST_F(SetListPages, OutsideChangesAreTakenOnlyWhileNoSaveWaits) {
    page();
    Library library = *model->library();
    // Plays another program's part: it changes the file, reloads the library and hands the page
    // the new node, in the order in which the page would meet them.
    const auto outside = [&](const std::string& place) {
        SetList list = onDisk();
        list.place = place;
        SetLists(library).saveSetList(list, file);
        loadLibraryNow(*model);
        handNode();
    };
    outside("The Cellar");
    EXPECT_EQ(page().draft().place, "The Cellar");
    EXPECT_EQ(page().placeField()->text(), QStringLiteral("The Cellar"));

    typeInTitle(QStringLiteral("!"));
    // The typed "!" is still waiting, so the page has to ignore this node even though the file now
    // says "Elsewhere".
    outside("Elsewhere");
    EXPECT_EQ(page().draft().place, "The Cellar") << "a waiting save wins";
    // The save writes the whole draft and not just the title, so the page's older place replaces
    // the one from outside.
    clock->advance(500ms);
    EXPECT_EQ(onDisk().place, "The Cellar");
    EXPECT_EQ(onDisk().title, "Gig!");
}

TEST_F(SetListPages, MovingToRecentlyDeletedDropsTheWaitingSave) {
    typeInTitle(QStringLiteral("!"));
    page().confirmDelete();
    ASSERT_NE(page().confirmation(), nullptr);
    // The question uses the draft's title, including the "!" that has not been saved yet.
    EXPECT_EQ(page().confirmation()->text(),
              QStringLiteral("Move \u201CGig!\u201D to Recently Deleted?"));
    Confirmation::actionButton(page().confirmation())->click();
    settle();
    EXPECT_FALSE(fs::exists(file));
    // Hiding, destroying and letting time pass are the ways a waiting save could still reach the
    // disk. None of them may create the file again after it was moved.
    page().hide();
    page_.reset();
    clock->advance(5s);
    EXPECT_FALSE(fs::exists(file)) << "nothing writes the moved list back";
    EXPECT_TRUE(model->snapshot().setLists.empty());
    Library library = *model->library();
    EXPECT_EQ(RecentlyDeleted(library).recentlyDeleted().size(), 1u);
}

TEST_F(SetListPages, NumbersCountAndActions) {
    // Zero stands for an entry without a number, here the break and the line kept as written. A
    // song the library lacks still takes a number, so "Missing" is 3.
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{1, 0, 2, 0, 3}));
    EXPECT_EQ(page().countLine(), QStringLiteral("3 songs \u00B7 1 not found in your library"));
    SongMeta meta;
    meta.key = "Em";
    meta.bpm = MeterBPM(92);
    // Whatever is absent is dropped together with its separator: key and tempo, then tempo alone,
    // then an empty text.
    EXPECT_EQ(SetListPage::songDetail(meta), QStringLiteral("Em \u00B7 92 BPM"));
    meta.key.reset();
    EXPECT_EQ(SetListPage::songDetail(meta), QStringLiteral("92 BPM"));
    meta.bpm.reset();
    EXPECT_EQ(SetListPage::songDetail(meta), QString());

    // Removing a break keeps the numbers; removing a song moves the later ones up.
    page().removeEntry(1);
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{1, 2, 0, 3}));
    // Indexes refer to the list as it now stands. With the break gone, removing 0 takes out "A"
    // and leaves "B", the written line and "Missing", numbered 1, 0 and 2.
    page().removeEntry(0);
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(page().countLine(), QStringLiteral("2 songs \u00B7 1 not found in your library"));

    page().addBreak();
    // The menu is filled by this call, after which its first action is the project with its songs
    // in a submenu.
    page().fillAddSongMenu();
    QMenu* band = page().addSongMenu()->actions().front()->menu();
    ASSERT_NE(band, nullptr);
    QStringList entries;
    for (QAction* action : band->actions())
        entries << action->text();
    // The album name and "Unsorted" are actions of the same menu and count in its indexes, which
    // is why song "A" is at 1.
    EXPECT_EQ(entries, (QStringList{"Record", "A", "Unsorted", "B"}));
    band->actions()[1]->trigger();
    // The new song goes to the end, behind the break just added: "B", the written line, "Missing",
    // the break and "A".
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{1, 0, 2, 0, 3}));
    EXPECT_EQ(page().countLine(), QStringLiteral("3 songs \u00B7 1 not found in your library"));

    // The gig button of the third song starts gig mode there.
    page().setGigFrom(std::nullopt);
    PageButton* gig = page().actionButton(QStringLiteral("Gig Mode"));
    ASSERT_NE(gig, nullptr);
    // The page's own Gig Mode button starts at the first entry. Both the page's state and the hook
    // set up in SetUp must report 0.
    QTest::mouseClick(gig, Qt::LeftButton);
    EXPECT_EQ(page().gigFrom(), 0);
    EXPECT_EQ(gigOpenedAt, 0);

    // Print hands the stage list to the exporter; closing it clears it.
    QTest::mouseClick(page().actionButton(QStringLiteral("Print")), Qt::LeftButton);
    // The stage list is there as soon as the click returns, unlike the lyric sheets further down,
    // which need time to pass.
    ASSERT_TRUE(page().printed());
    EXPECT_TRUE(page().printed()->startsWith("%PDF"));
    ASSERT_NE(page().exporter(), nullptr);
    EXPECT_EQ(page().exporter()->selectedFiles().value(0).section('/', -1),
              QStringLiteral("Gig.pdf"));
    EXPECT_NE(page().exporter()->directory().absolutePath(), QDir::currentPath())
        << "the dialog opens in the user's folders, not where the app was started";
    page().exporter()->reject();
    EXPECT_FALSE(page().printed());

    // The lyric sheets of the list are offered under a name of their own, so saving both
    // keeps both.
    QTest::mouseClick(page().actionButton(QStringLiteral("Lyric Sheets")), Qt::LeftButton);
    // The sheet waits for the songs' texts on the app's clock, which only the test moves.
    ASSERT_TRUE(settleWithTime([&] { return page().printed().has_value(); }, 1000));
    // Checked again, because the dialog from the first export was closed and a new one belongs to
    // this export.
    ASSERT_NE(page().exporter(), nullptr);
    EXPECT_EQ(page().exporter()->selectedFiles().value(0).section('/', -1),
              QStringLiteral("Gig \u2014 Lyrics & Chords.pdf"));
    page().exporter()->reject();
}

// A stage list saved where it can't be is said so, and a file already there stays whole.
TEST_F(SetListPages, AStageListThatCannotBeSavedIsReportedAndTheOldFileKept) {
    const fs::path folder = dir / "Out";
    fs::create_directories(folder);
    const fs::path old = folder / "Gig.pdf";
    writeFile(old, "%PDF an older stage list");
    // Runs one export up to the chosen path and returns the PDF, so that the last case can compare
    // the file byte for byte.
    const auto save = [&](const fs::path& to) {
        QTest::mouseClick(page().actionButton(QStringLiteral("Print")), Qt::LeftButton);
        // These are EXPECT and not ASSERT because a fatal assertion can't be used in a function
        // that returns a value; a missing dialog is therefore handled by returning early.
        EXPECT_TRUE(page().printed());
        QFileDialog* exporter = page().exporter();
        EXPECT_NE(exporter, nullptr);
        if (!exporter) return QByteArray();
        // Copied before the dialog is rejected, as closing it clears the page's printed data.
        const QByteArray pdf = page().printed().value_or(QByteArray());
        // As the dialog hands over the chosen path once the user has agreed to replace.
        emit exporter->fileSelected(QString::fromStdString(to.string()));
        exporter->reject();
        return pdf;
    };

    {
        // Limits files to 64 bytes, so writing the PDF fails partway. The inner block lifts the
        // limit again before the checks and the later saves.
        testsupport::FileSizeLimit full(64);
        save(old);
    }
    EXPECT_EQ(readFile(old), "%PDF an older stage list");
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("\u201CGig.pdf\u201D couldn't be saved there. Nothing in that folder "
                             "was changed; try another place."));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no half-written file is left beside it";

    // Cleared before each further attempt, so that a message seen afterwards can only come from
    // that attempt.
    model->setErrorMessage(std::nullopt);
    save(dir / "Missing" / "Gig.pdf");
    EXPECT_TRUE(model->errorMessage().has_value());
    // A missing target folder is an error to report, not something the save creates.
    EXPECT_FALSE(fs::exists(dir / "Missing"));

    model->setErrorMessage(std::nullopt);
    // The same path without the limit: now the old file is replaced completely and no message
    // appears.
    const QByteArray pdf = save(old);
    EXPECT_EQ(readFile(old), pdf.toStdString());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(SetListPages, EmptyListsAndTheActionRows) {
    SetList empty("Empty");
    Library library = *model->library();
    // Saved and loaded before page() is first called, so the page opens on the empty list and
    // needs no node handed to it.
    SetLists(library).saveSetList(empty, file);
    loadLibraryNow(*model);
    EXPECT_EQ(page().countLine(), QStringLiteral("0 songs"));
    // Whatever needs at least one entry is disabled, while the two buttons that add entries have
    // to stay usable.
    for (const char* title : {"Gig Mode", "Print", "Lyric Sheets"})
        EXPECT_FALSE(page().actionButton(QString::fromUtf8(title))->isEnabled()) << title;
    for (const char* title : {"Add Song", "Break"})
        EXPECT_TRUE(page().actionButton(QString::fromUtf8(title))->isEnabled()) << title;

    page().resize(1000, 700);
    // Lets the layout react to the new size before the rows are counted; at 420 pixels the buttons
    // no longer fit into one row.
    QApplication::processEvents();
    EXPECT_EQ(page().actionRows(), 1);
    page().resize(420, 700);
    QApplication::processEvents();
    EXPECT_EQ(page().actionRows(), 2);
}

TEST_F(SetListPages, WithoutAGigModeViewNoGigModeButtonIsShown) {
    // Emptied before the page is built, since a page made earlier would have been set up with gig
    // mode present.
    LibraryPages::filledSlots().gigMode = nullptr;
    page().resize(1000, 700);
    QApplication::processEvents();
    EXPECT_FALSE(page().actionButton(QStringLiteral("Gig Mode"))->isVisible());
    const auto rowButtons = page().findChildren<QToolButton*>(QStringLiteral("gig"));
    // Guards the loop below, which would pass without checking anything if no row button were
    // found.
    EXPECT_FALSE(rowButtons.isEmpty());
    for (const QToolButton* button : rowButtons)
        EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(page().actionButton(QStringLiteral("Print"))->isVisible());
}

TEST_F(SetListPages, DeveloperSwitchesOpenGigModeAndWriteThePrintout) {
    testsupport::MemoryDefaults switches;
    switches.setData(SetListPage::debugGigModeKey, "true");
    const fs::path out = dir / "debug.pdf";
    switches.setData(SetListPage::debugExportKey, out.string());
    // Points at a local object, so the slot has to be reset before the test ends.
    LibraryPages::filledSlots().defaults = &switches;
    // The page acts on the switches while it is being built, so the output is captured around that
    // first call of page().
    testing::internal::CaptureStdout();
    page();
    const std::string printed = testing::internal::GetCapturedStdout();
    LibraryPages::filledSlots().defaults = nullptr;
    EXPECT_EQ(page().gigFrom(), 0);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(printed, "SETLISTPDF wrote " + std::to_string(fs::file_size(out)) + " bytes\n");
}

TEST_F(SetListPages, DraggingARowMovesItsEntry) {
    // The list moves the first row (song A) to before the fourth, as a drag does.
    ASSERT_TRUE(page().entryList()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    // The page takes over the list's new row order once events have run, so the draft is read
    // after that.
    QApplication::processEvents();
    const auto& entries = page().draft().entries;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<SetList::Divider>(entries[0]));
    // Qt counts the target row before the move, so a destination of 3 puts "A" at index 2: the
    // break, "B", "A", the written line and "Missing".
    EXPECT_EQ(std::get<SetListSong>(entries[2]).title, "A");
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{0, 1, 2, 0, 3}));
    // A drag is saved with the same delay as a typed edit.
    clock->advance(500ms);
    EXPECT_EQ(std::get<SetListSong>(onDisk().entries[2]).title, "A");
}

// Removing a song is one step of the window's Undo: undone, the song is back where it
// stood, and what was typed into the title meanwhile stays; done again, it goes again.
// Moves and breaks are steps too, each undone in turn.
TEST_F(SetListPages, RemovingAMovingAndAddingAreUndoneInTurn) {
    // Turns the draft into one short text per entry, a song's title, "|" for a break and "%" for a
    // line kept as written, so that whole orders can be compared at once.
    const auto titles = [&] {
        std::vector<std::string> shown;
        for (const SetList::Entry& entry : page().draft().entries)
            shown.push_back(std::holds_alternative<SetListSong>(entry)
                                ? std::get<SetListSong>(entry).title
                            : std::holds_alternative<SetList::Divider>(entry) ? "|"
                                                                              : "%");
        return shown;
    };
    const std::vector<std::string> start{"A", "|", "B", "%", "Missing"};
    ASSERT_EQ(titles(), start);
    EXPECT_FALSE(page().undoName());

    page().removeEntry(2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "|", "%", "Missing"}));
    EXPECT_EQ(page().undoName(), "Remove Song");
    // Typed between two list steps on purpose: the typing becomes no step of its own here, and
    // undoing the steps around it must not take it back.
    typeInTitle(" at the Harbor");
    // The second number is the index where the entry ends up, unlike the target row of Qt's
    // moveRow(): "A" goes from 0 to 2, behind the break and the written line.
    page().moveEntry(0, 2);
    page().addBreak();
    EXPECT_EQ(titles(), (std::vector<std::string>{"|", "%", "A", "Missing", "|"}));
    EXPECT_EQ(page().undoName(), "Add Break");

    PageHistory& history = page();
    // The undos run in reverse order, so after each one undoName() names the step before it, until
    // none is left.
    history.undo();
    EXPECT_EQ(page().undoName(), "Move Song");
    history.undo();
    EXPECT_EQ(page().undoName(), "Remove Song");
    history.undo();
    EXPECT_EQ(titles(), start);
    EXPECT_EQ(page().draft().title, "Gig at the Harbor") << "the typed title stays";
    EXPECT_FALSE(page().undoName());
    EXPECT_EQ(page().shownNumbers(), (std::vector<int>{1, 0, 2, 0, 3}));

    EXPECT_EQ(page().redoName(), "Remove Song");
    // Redo repeats the first step, the removal of "B". It leaves the same four entries as before
    // and starts a save like any other edit.
    history.redo();
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "|", "%", "Missing"}));
    clock->advance(500ms);
    EXPECT_EQ(onDisk().entries.size(), 4u) << "the step is saved as an edit is";
    // Undoing after the save must itself be saved, which brings the file back to five entries.
    history.undo();
    clock->advance(500ms);
    EXPECT_EQ(onDisk().entries.size(), 5u);
}
