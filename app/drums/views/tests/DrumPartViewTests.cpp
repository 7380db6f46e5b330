// The drum part page by mouse, over the application's own models and a real library: the
// drum file read back after each step, the pieces measured, and pictures to look at.

#include "app/audio/SoundLoader.h"
#include "app/drums/views/DrummerWidgets.h"
#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/PageAccent.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Onsets.h"
#include "app/testing/ShownText.h"
#include "core/library/RecentlyDeleted.h"

namespace cadrillo {
using testsupport::DrumPage;
namespace fs = std::filesystem;
namespace {

// Clicks the same kick cell three times, off to on to accent and back to off, reading the value
// from the stored beat after each click. The last click ends on the value the cell began with and
// must still count as an edit, hence three steps rather than two.
TEST_F(DrumPage, ACellClickedCyclesOffOnAccentOffOneStepEach) {
    open();
    ASSERT_EQ(stored().step("A", DrumVoice::kick, 2), DrumStep::off);
    for (const DrumStep expected : {DrumStep::on, DrumStep::accent, DrumStep::off}) {
        click(0, 2);
        EXPECT_EQ(stored().step("A", DrumVoice::kick, 2), expected);
        // The stroke has to be over once the button is up. One left open would take in the next
        // click, and the three clicks would not come out as three undo steps.
        EXPECT_FALSE(page->painting());
        if (expected == DrumStep::accent) testsupport::savePicture(page.get(), "accents.png");
    }
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(drums().undoName(beatID), "Paint Steps");
}

// The song goes from 4/4 to 3/4: the page shows the beat in 3/4 and says it was written in
// 4/4. The first step clicked rewrites it in 3/4, after the beat as it was went to Recently
// Deleted, and one Undo writes that beat back, fourth beats and all.
TEST_F(DrumPage, AStepClickedAfterAMeterChangeUndoesToTheBeatAsItWas) {
    // The file's whole text is kept, so the comparison after Undo covers everything the 4/4 beat
    // held and not just the steps the page draws.
    const std::string beat4 = testsupport::readFile(drumFile());
    {
        // The meter is changed in the song's record through a Library of the test's own, which
        // leaves the models and the drum file as they were.
        Library library = *models().model.library();
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
            meta.timeSignature = {3, 4};
        });
    }
    // The models are loaded again and the grid read afresh before the page is opened, so that it
    // starts from a 3/4 song and a beat still written in 4/4.
    loadLibraryNow(models().model);
    drums().reloadGrid(beatID);
    open();
    // One bar of three beats at four steps a beat gives 12. In 4/4 it would be 16.
    EXPECT_EQ(page->grid()->contents().totalSteps, 12);
    ASSERT_TRUE(page->keptLine()->isVisible());
    EXPECT_EQ(page->keptLine()->text(),
              QStringLiteral("This beat was written in 4/4. Your first change keeps it as it was "
                             "in Recently Deleted."));
    testsupport::savePicture(page.get(), "meter-changed-line.png");

    // This first change does three things: it rewrites the file with the new meter on its first
    // line, keeps the old beat in Recently Deleted and changes the line shown on the page.
    click(0, 1);
    EXPECT_TRUE(testsupport::readFile(drumFile()).starts_with("Meter: 3/4\n"));
    EXPECT_EQ(page->keptLine()->text(),
              QStringLiteral("The beat as it was is in Recently Deleted as \u201CBeat 1 \u2013 as "
                             "it was in 4/4\u201D."));
    testsupport::savePicture(page.get(), "meter-changed-first-step.png");
    page->undo();
    pump();
    EXPECT_EQ(testsupport::readFile(drumFile()), beat4);
    // Undo puts the 4/4 text back in the file, but the page goes on fitting the beat to the song,
    // so 12 steps are shown and not 16.
    EXPECT_EQ(page->grid()->contents().totalSteps, 12) << "shown in the song's meter again";
    Library library = *models().model.library();
    // Undo also takes back the copy that was kept. Otherwise the same beat would be both in the
    // song and in Recently Deleted.
    EXPECT_TRUE(RecentlyDeleted(library).recentlyDeleted().empty());
}

// The first cell decides the value for the whole stroke. Step 0 is on and becomes an accent, so
// steps 1 to 3 become accents too, whatever they were. If each cell were cycled by itself, off, on
// and accent would turn into on, accent and off.
TEST_F(DrumPage, ADragPaintsWhatItsFirstCellBecameAndKeepsToItsRow) {
    drums().change(beat(), song(), "Steps", [&](DrumMachine& m) {
        m.setStep("A", DrumVoice::kick, 1, DrumStep::off, {4, 4});
        m.setStep("A", DrumVoice::kick, 2, DrumStep::on, {4, 4});
        m.setStep("A", DrumVoice::kick, 3, DrumStep::accent, {4, 4});
    });
    ASSERT_EQ(stored().step("A", DrumVoice::kick, 0), DrumStep::on);
    open();
    // Counted after the setup above, so the difference measures the drag alone. Four cells painted
    // in one stroke make one undo step.
    const std::size_t before = steps();
    drag({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)});
    for (std::int64_t i = 0; i < 4; ++i)
        EXPECT_EQ(stored().step("A", DrumVoice::kick, i), DrumStep::accent) << i;
    EXPECT_EQ(steps(), before + 1);

    // Leaving the Kick row downwards still paints Kick.
    const DrumMachine earlier = stored();
    // The pointer goes through rows 0, 1 and 2 at columns 5, 6 and 7. Only the column counts once
    // the stroke has begun, so Kick gets steps 6 and 7 while the Snare row stays equal to the one
    // copied before the drag.
    drag({cell(0, 5), cell(1, 6), cell(2, 7)});
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 6), DrumStep::on);
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 7), DrumStep::on);
    EXPECT_EQ(stored().pattern("A")->row(DrumVoice::snare, 16),
              earlier.pattern("A")->row(DrumVoice::snare, 16));
}

TEST_F(DrumPage, TheGridMeasuresItsCellsAndRows) {
    struct Width {
        double grid;
        std::int64_t perBar;
        std::int64_t total;
        double cell;
    };
    // In both cases 736 wide the cells of a bar take 640 together, 16 × 40 or 32 × 20. At 300 the
    // cells are 16 wide, so 32 of them need 512 and run past the width. At 2000 they stay at 40
    // instead of growing with the page.
    for (const Width& w : {Width{736, 16, 16, 40}, Width{736, 32, 32, 20}, Width{300, 16, 32, 16},
                           Width{2000, 16, 48, 40}})
        EXPECT_EQ(DrumStepGrid::cellWidth(w.grid, w.perBar, w.total), w.cell) << w.grid;

    // Three bars of 16 steps make 48, enough to need the horizontal scroll bar, which takes its
    // height from the area. That is why the viewport is measured below and not the area itself.
    drums().change(beat(), song(), "Pattern Length", [](DrumMachine& m) {
        m.setBars("A", 3, {4, 4});
    });
    open();
    EXPECT_EQ(page->grid()->contents().totalSteps, 48);
    EXPECT_EQ(page->grid()->contents().voices.size(), 8u);
    EXPECT_EQ(page->gridArea()->viewport()->height(), 328) << "every row above the scroll bar";
    // Every voice has a row: no "Add Row".
    EXPECT_EQ(page->addRowButton()->menu()->actions().size(), 13);
    drums().change(beat(), song(), "Add Row", [](DrumMachine& m) {
        // try_emplace adds an empty row for a voice that has none and leaves the rows already
        // there with their steps.
        for (const DrumVoice voice : DrumVoices::all)
            m.pattern("A")->rows.try_emplace(voice);
    });
    pump();
    // isVisibleTo asks whether the button itself is hidden within the page, whether or not the
    // page is on screen.
    EXPECT_FALSE(page->addRowButton()->isVisibleTo(page.get()));
}

// Follows the Undo item through its life: disabled with nothing after the word, then named after
// the edit, then triggered, when the same name moves over to Redo.
TEST_F(DrumPage, TheUndoItemNamesTheStepItWouldUndo) {
    open();
    QAction* undo = menuItem("Undo");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->text(), "Undo ");
    EXPECT_FALSE(undo->isEnabled());
    click(0, 2);
    // Looked up again after the click, so that the text and the enabled state read here are those
    // of the menu as it is now.
    undo = menuItem("Undo");
    EXPECT_EQ(undo->text(), "Undo Paint Steps") << "the act, not the mode it was made in";
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    pump();
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 2), DrumStep::off);
    EXPECT_EQ(menuItem("Redo")->text(), "Redo Paint Steps");
}

TEST_F(DrumPage, AnUnreadableFileShowsTheNoticeInsteadOfThePage) {
    // The bytes FF and FE cannot occur in UTF-8 text. The first line is readable by itself, but
    // the page must refuse the whole file and not show the half it could read.
    testsupport::writeFile(drumFile(), "Swing: 10\n\xff\xfe\n");
    // The grid is read again before the page opens, so that a good copy held from before the file
    // was overwritten is not what the page shows.
    drums().reloadGrid(beatID);
    open();
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_FALSE(page->backButton()->isVisible());
    testsupport::savePicture(page.get(), "unreadable.png");
}

// The header draws its symbols from the app's icon table, and the play button is filled
// with the song's accent.
TEST_F(DrumPage, TheHeaderShowsItsSymbolsAndAnAccentPlayButton) {
    open();
    EXPECT_EQ(page->backButton()->text(), "Song");
    EXPECT_FALSE(page->backButton()->icon().isNull());
    EXPECT_TRUE(page->pageMenuButton()->text().isEmpty());
    EXPECT_FALSE(page->pageMenuButton()->icon().isNull());
    EXPECT_EQ(page->playButton()->text(), "Play");
    EXPECT_FALSE(page->playButton()->icon().isNull());
    // The label and icon for the click show once the beat is the song's click, so it is made so
    // here before they can be checked.
    menuItem("Use as Click")->trigger();
    pump();
    ASSERT_TRUE(page->clickLabel()->isVisible());
    EXPECT_TRUE(page->clickIcon()->isVisible());
    EXPECT_FALSE(page->clickIcon()->pixmap().isNull());

    QPushButton* play = page->playButton();
    const QImage face = testsupport::grabbed(*play);
    const QColor accent = PageAccent::of(page.get());
    // Sampled five pixels in from the left edge at half height, away from the corners and from the
    // symbol and word in the middle. Each channel may differ by 8 of 255, which leaves room for
    // shading and rounding.
    const auto fill = testsupport::rgbAt(face, 5, face.height() / 2);
    EXPECT_NEAR(fill[0], accent.red(), 8);
    EXPECT_NEAR(fill[1], accent.green(), 8);
    EXPECT_NEAR(fill[2], accent.blue(), 8);
    testsupport::savePicture(page.get(), "header.png");
}

TEST_F(DrumPage, CtrlBracketGoesBackToTheSong) {
    open();
    // The beat is selected first, so that ending on the song shows the key did something. The
    // window is then made active because Qt gives a shortcut to the active window.
    models().selection.setSelection(SidebarItem::part(songID, beatID));
    page->activateWindow();
    QTest::keyClick(page.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    pump();
    EXPECT_EQ(models().selection.selection(), SidebarItem::song(songID));
}

TEST_F(DrumPage, UseAsClickMarksThePartInTheSongRecord) {
    open();
    EXPECT_FALSE(page->clickLabel()->isVisible());
    menuItem("Use as Click")->trigger();
    pump();
    // Read from the song's record by a new Library, so the test proves the mark was written and
    // not merely held in the models.
    const auto click = Library(*models().model.library()).readSongMeta(songFolder).meta.clickPart();
    ASSERT_TRUE(click);
    EXPECT_EQ(click->id, beatID);
    EXPECT_TRUE(page->clickLabel()->isVisible());
    EXPECT_TRUE(menuItem("Use as Click")->isChecked());
}

TEST_F(DrumPage, DeleteBeatSendsBothFilesToRecentlyDeleted) {
    open();
    // Both paths are worked out while the beat still exists, since after the deletion there is no
    // beat to ask for its file name.
    const fs::path midi = songFolder / "parts" / beat().file;
    const fs::path drumsFile = drumFile();
    menuItem("Delete Beat")->trigger();
    pump();
    // The question does not block: trigger() comes back with the box open, so the test can look at
    // it and press its button.
    QMessageBox* box = page->deleteConfirmation();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Delete “Beat 1”?");
    testsupport::savePicture(box, "delete-beat.png");
    QPushButton* confirm = nullptr;
    // The button is found by its label because the order of a message box's buttons differs
    // between platforms.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Delete Beat") confirm = qobject_cast<QPushButton*>(b);
    ASSERT_TRUE(confirm);
    confirm->click();
    pump();
    EXPECT_FALSE(fs::exists(midi));
    EXPECT_FALSE(fs::exists(drumsFile));
    // Just the file names are gathered, from every depth, so the test does not depend on how
    // Recently Deleted arranges its folders.
    std::vector<std::string> kept;
    for (const auto& entry :
         fs::recursive_directory_iterator(LibraryLayout::recentlyDeletedFolder(dir / "Lib")))
        kept.push_back(entry.path().filename().string());
    EXPECT_NE(std::find(kept.begin(), kept.end(), midi.filename().string()), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), drumsFile.filename().string()), kept.end());
    // The undo history goes with the beat. One left behind could offer to undo edits to a part
    // that is no longer in the song.
    EXPECT_EQ(drums().history(beatID), nullptr);
}

// Checks two ways to the Drummer. A part made of regions shows the region lane and the Drummer's
// view, while a single Drummer pattern in a beat of step patterns shows the Drummer's view without
// the lane. The grid is hidden in both.
TEST_F(DrumPage, RegionsAndDrummerPatternsShowTheDrummerInPlaceOfTheGrid) {
    Library library = *models().model.library();
    const UUID drummerID = DrumParts(library).createDrumPart(songFolder, true, 9).id;
    loadLibraryNow(models().model);
    InstrumentPart drummer;
    // The page takes the part itself and creating it gave back an id, so the part is looked up in
    // the song after the models were loaded again.
    for (const InstrumentPart& p : song().parts())
        if (p.id == drummerID) drummer = p;
    page = std::make_unique<DrumPartView>(app->delegate().environment(), song(), drummer);
    page->resize(900, 760);
    page->show();
    pump();
    EXPECT_TRUE(page->regionLane()->isVisible());
    EXPECT_TRUE(page->drummerView()->isVisible());
    EXPECT_FALSE(page->gridArea()->isVisible());

    // Replaces the Drummer's page with one for the fixture's step beat, where the grid is what
    // shows until pattern B is selected.
    open();
    EXPECT_FALSE(page->drummerView()->isVisible());
    // A Drummer pattern beside a chain of step patterns, selected.
    drums().change(beat(), song(), "New Pattern", [](DrumMachine& m) { m.addPattern(1); });
    drums().useDrummer(beat(), song(), "Drummer", "B");
    drums().selectPattern(beatID, "B");
    pump();
    EXPECT_FALSE(page->regionLane()->isVisible());
    EXPECT_TRUE(page->drummerView()->isVisible());
    EXPECT_FALSE(page->gridArea()->isVisible());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// Finds a chip by its exact text and returns null when there is none. The text compared is the raw
// one, where Qt needs an "&" doubled to show it, so a name with an "&" is looked up through
// shownText or shownItem instead.
QToolButton* chip(const std::vector<QToolButton*>& chips, const QString& name) {
    for (QToolButton* c : chips)
        if (c->text() == name) return c;
    return nullptr;
}

// The same exact search in a button's menu. Null means there is no such item, so callers that
// trigger the result at once rely on it being there.
QAction* item(QToolButton* button, const QString& text) {
    for (QAction* action : button->menu()->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Keeps the order in which the chips are shown, so one comparison checks both which patterns there
// are and how they are arranged.
std::vector<std::string> names(const std::vector<QToolButton*>& chips) {
    std::vector<std::string> out;
    for (QToolButton* c : chips)
        out.push_back(c->text().toStdString());
    return out;
}

using Names = std::vector<std::string>;

TEST_F(DrumPage, PatternsAreMadeChainedMovedAndRemovedByTheirMenus) {
    // Adds B and C beside A and then deletes B, which leaves a gap in the letters for the next new
    // pattern to fill.
    drums().change(beat(), song(), "New Pattern", [](DrumMachine& m) {
        m.addPattern(1);
        m.addPattern(1);
        m.deletePattern("B");
    });
    open();
    EXPECT_EQ(names(page->patternChips()), (Names{"A", "C"}));
    page->newPatternButton()->click();
    pump();
    // The new pattern takes the free letter B but goes to the end of the row, so the order is A,
    // C, B and not alphabetical. It is also the one selected.
    EXPECT_EQ(names(page->patternChips()), (Names{"A", "C", "B"}));
    EXPECT_EQ(drums().currentPattern(beat(), song()), "B");
    EXPECT_EQ(drums().undoName(beatID), "New Pattern");

    // The chain begins as A alone, so adding B and then A gives A, B, A: three entries of one bar
    // each, which is the length shown as 3 bars.
    for (const QString& name : {QStringLiteral("B"), QStringLiteral("A")}) {
        item(page->addToChainButton(), name)->trigger();
        pump();
    }
    EXPECT_EQ(stored().chain, (Names{"A", "B", "A"}));
    EXPECT_EQ(page->chainLength()->text(), "· 3 bars");
    // The first entry cannot go further left nor the last further right, so those two items are
    // disabled.
    EXPECT_FALSE(item(page->chainChips().front(), "Move Left")->isEnabled());
    EXPECT_FALSE(item(page->chainChips().back(), "Move Right")->isEnabled());
    testsupport::savePicture(page.get(), "chain.png");

    // Moving swaps an entry with its neighbour. A, B, A with its second entry moved left is B, A,
    // A, and moving the first entry right gives A, B, A again. The chips are asked for anew before
    // each move, since the chain they stand for has just changed.
    item(page->chainChips()[1], "Move Left")->trigger();
    pump();
    EXPECT_EQ(stored().chain, (Names{"B", "A", "A"}));
    item(page->chainChips()[0], "Move Right")->trigger();
    pump();
    EXPECT_EQ(stored().chain, (Names{"A", "B", "A"}));
    EXPECT_EQ(drums().undoName(beatID), "Move in Chain");

    // A pattern chained twice goes from the chain in the same step.
    const std::size_t before = steps();
    // Both A entries leave the chain along with the pattern, so A, B, A becomes B. One Undo step
    // must cover all of it, or undoing could bring back a chain that names a pattern still
    // missing.
    item(chip(page->patternChips(), "A"), "Delete Pattern")->trigger();
    pump();
    EXPECT_EQ(stored().chain, (Names{"B"}));
    EXPECT_EQ(names(page->patternChips()), (Names{"C", "B"}));
    EXPECT_EQ(steps(), before + 1);

    // The last entry may be removed too: an empty chain is allowed, and the patterns themselves
    // stay.
    item(page->chainChips()[0], "Remove")->trigger();
    pump();
    EXPECT_TRUE(stored().chain.empty());
    EXPECT_EQ(drums().undoName(beatID), "Remove from Chain");
    EXPECT_FALSE(item(chip(page->patternChips(), "C"), "Delete Pattern") == nullptr);
}

// A pattern's name with an "&" shows as written on its chain chip and in the Add to Chain
// menu (Qt would hide a lone "&" as a shortcut letter's mark), and the item so shown chains it.
TEST_F(DrumPage, APatternNamedWithAnAmpersandShowsAsWrittenInTheChain) {
    // Renaming the pattern renames its entry in the chain as well. That is why there is one chip
    // reading R&B, and why adding the pattern once more stores the name twice.
    drums().change(beat(), song(), "Rename Pattern",
                   [](DrumMachine& m) { m.renamePattern("A", "R&B"); });
    open();
    ASSERT_EQ(page->chainChips().size(), 1u);
    EXPECT_EQ(testsupport::shownText(page->chainChips().front()).toStdString(), "R&B");
    QAction* add = testsupport::shownItem(*page->addToChainButton()->menu(), "R&B");
    ASSERT_TRUE(add);
    add->trigger();
    pump();
    EXPECT_EQ(stored().chain, (Names{"R&B", "R&B"}));
}

TEST_F(DrumPage, RenameRefusesSpacesBracketsAndTakenNames) {
    drums().change(beat(), song(), "New Pattern", [](DrumMachine& m) { m.addPattern(1); });
    open();
    EXPECT_EQ(menuItem("Undo")->text(), "Undo New Pattern");
    // Goes through the dialog as a user would: opens it from the chip's menu, checks that it
    // starts with the present name, types the new one and presses Rename. Whether the name was
    // taken is left for the caller to check.
    const auto renameTo = [&](const QString& from, const QString& typed) {
        item(chip(page->patternChips(), from), "Rename…")->trigger();
        pump();
        EXPECT_TRUE(page->renameDialog()->isVisible());
        auto* field = page->renameDialog()->findChild<QLineEdit*>();
        EXPECT_EQ(field->text(), from);
        EXPECT_EQ(field->placeholderText(), "Name (no spaces)");
        field->setText(typed);
        for (QPushButton* b : page->renameDialog()->findChildren<QPushButton*>())
            if (b->text() == "Rename") b->click();
        pump();
    };
    renameTo("A", "Verse");
    testsupport::savePicture(page->renameDialog(), "rename.png");
    // One name with a space inside, one with a bracket and one of nothing but spaces. After each
    // of them the pattern must still be called Verse, and the next round starts from that name.
    for (const QString& refused :
         {QStringLiteral("Ver se"), QStringLiteral("X]"), QStringLiteral("  ")}) {
        renameTo("Verse", refused);
        EXPECT_EQ(names(page->patternChips()), (Names{"Verse", "B"})) << refused.toStdString();
    }
    EXPECT_EQ(drums().currentPattern(beat(), song()), "Verse");
    // A taken name changes nothing and selects that pattern.
    renameTo("Verse", "B");
    EXPECT_EQ(names(page->patternChips()), (Names{"Verse", "B"}));
    EXPECT_EQ(drums().currentPattern(beat(), song()), "B");
    // The chain followed the rename from A to Verse and was not touched by the attempt to take B's
    // name.
    EXPECT_EQ(stored().chain, (Names{"Verse"}));
    EXPECT_EQ(menuItem("Undo")->text(), "Undo Rename Pattern");
    // New Pattern and the one rename that went through. The refused names and the taken one must
    // add no undo step.
    EXPECT_EQ(steps(), 2u);
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// The slider's point for a value, as the style places its handle.
QPoint sliderPoint(QSlider* slider, int value) {
    // The handle's centre cannot reach the slider's ends, so its length is taken off the width
    // before the value is turned into a position. That position is the handle's left edge, and
    // half the handle is added to reach its centre. The lowest value thus lies at handle / 2 and
    // not at 0.
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value,
                                                  slider->width() - handle) +
                  handle / 2;
    return {x, slider->height() / 2};
}

// While the slider is held, its value lives in the page's draft and the label follows it. Letting
// go stores the value once and clears the draft, so seven moves from 5 to 35 leave one undo step
// and not seven.
TEST_F(DrumPage, SwingIsStoredOnlyWhenTheSliderIsLetGo) {
    open();
    QSlider* slider = page->swingSlider();
    EXPECT_EQ(page->swingValue()->text(), "0%");
    // Pressed on the middle of the handle at 0, so that the press takes hold of the handle. A
    // press beside it would land in the groove and move the slider in another way.
    QTest::mousePress(slider, Qt::LeftButton, {}, sliderPoint(slider, 0));
    std::vector<QString> shown;
    for (int value = 5; value <= 35; value += 5) {
        const QPoint p = sliderPoint(slider, value);
        // A move is not caused by a button, hence NoButton first. The second value says that the
        // left button is being held, as it is during a real drag.
        QMouseEvent move(QEvent::MouseMove, p, slider->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        shown.push_back(page->swingValue()->text());
        EXPECT_EQ(stored().swing, 0) << "nothing stored while dragging";
    }
    EXPECT_EQ(shown.back(), "35%");
    EXPECT_TRUE(page->swingDraft().has_value());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, sliderPoint(slider, 35));
    pump();
    EXPECT_EQ(stored().swing, 35);
    EXPECT_FALSE(page->swingDraft().has_value());
    EXPECT_EQ(drums().undoName(beatID), "Swing");
    EXPECT_EQ(steps(), 1u);
    EXPECT_NE(testsupport::readFile(drumFile()).find("Swing: 35"), std::string::npos);
}

TEST_F(DrumPage, TripletsMoveTheHitsAndGreyTheSwing) {
    // Kick hits are put on the second and fourth beats, the fourth as an accent, so the test can
    // follow where each goes and whether its strength is kept.
    drums().change(beat(), song(), "Steps", [](DrumMachine& m) {
        m.setStep("A", DrumVoice::kick, 4, DrumStep::on, {4, 4});
        m.setStep("A", DrumVoice::kick, 12, DrumStep::accent, {4, 4});
    });
    open();
    EXPECT_TRUE(page->swingGroup()->isEnabled());
    page->stepsButton(3)->click();
    pump();
    const DrumMachine machine = stored();
    EXPECT_EQ(machine.stepsPerBeat, 3);
    // Each hit keeps its beat while the beat goes from four steps to three: 4 becomes 3, 8 becomes
    // 6 and 12 becomes 9. The accent from step 12 is therefore looked for at 9, and the bar has 4
    // × 3 = 12 steps.
    for (const std::int64_t step : {0, 3, 6})
        EXPECT_NE(machine.step("A", DrumVoice::kick, step), DrumStep::off) << step;
    EXPECT_EQ(machine.step("A", DrumVoice::kick, 9), DrumStep::accent);
    EXPECT_EQ(page->grid()->contents().totalSteps, 12);
    EXPECT_FALSE(page->swingGroup()->isEnabled());
    EXPECT_EQ(page->swingGroup()->toolTip(), "Triplets already swing");
    EXPECT_EQ(drums().undoName(beatID), "Step Resolution");
    testsupport::savePicture(page.get(), "triplets.png");
    // Going back to four steps a beat must make the swing usable again.
    page->stepsButton(4)->click();
    pump();
    EXPECT_TRUE(page->swingGroup()->isEnabled());
}

TEST_F(DrumPage, FourBarsBecomeTwoAndUndoBringsThemBack) {
    drums().change(beat(), song(), "Pattern Length", [](DrumMachine& m) {
        m.setBars("A", 4, {4, 4});
        // Step 50 lies in the fourth bar, which holds steps 48 to 63, so shortening the pattern to
        // two bars cuts it off. Undo has to bring back the accent as well as the length.
        m.setStep("A", DrumVoice::snare, 50, DrumStep::accent, {4, 4});
    });
    open();
    EXPECT_EQ(page->barsPicker()->currentText(), "4 bars");
    // Sends the signal for the second entry, two bars, as picking it would. Emitting it does not
    // move the picker's own index, so the text checked after Undo comes from the page.
    page->barsPicker()->activated(1);
    pump();
    EXPECT_EQ(stored().pattern("A")->bars, 2);
    EXPECT_EQ(page->grid()->contents().totalSteps, 32);
    EXPECT_EQ(drums().undoName(beatID), "Pattern Length");
    menuItem("Undo")->trigger();
    pump();
    EXPECT_EQ(stored().pattern("A")->bars, 4);
    EXPECT_EQ(stored().step("A", DrumVoice::snare, 50), DrumStep::accent);
    EXPECT_EQ(page->barsPicker()->currentText(), "4 bars");
}

TEST_F(DrumPage, TheModePickerTurnsAPatternOverToTheDrummerAndBack) {
    // A second pattern is added and chained, so that A is handed to the Drummer as one pattern of
    // several.
    drums().change(beat(), song(), "New Pattern", [](DrumMachine& m) {
        m.addPattern(1);
        m.chain.push_back("B");
    });
    open();
    page->modeButton(true)->click();
    pump();
    EXPECT_TRUE(stored().pattern("A")->drummer.has_value());
    EXPECT_EQ(drums().undoName(beatID), "Drummer");
    EXPECT_TRUE(page->drummerView()->isVisible());
    EXPECT_FALSE(page->swingGroup()->isVisibleTo(page.get()));
    page->modeButton(false)->click();
    pump();
    // Going back to steps takes the Drummer's settings off the pattern, and the grid returns. Each
    // direction has its own name in the undo history.
    EXPECT_FALSE(stored().pattern("A")->drummer.has_value());
    EXPECT_EQ(drums().undoName(beatID), "Edit as Steps");
    EXPECT_TRUE(page->gridArea()->isVisible());
}

// A page of steps makes the Drummer's views a turn after it opens; turned over to the
// Drummer before that turn, it makes them then, once, and shows them.
TEST_F(DrumPage, TurnedToTheDrummerBeforeItsViewsAreMadeThePageMakesThemOnce) {
    // The page is built by hand and pump() is not called before the click, so the turn of the
    // event loop that would make the views has not come yet.
    page = std::make_unique<DrumPartView>(app->delegate().environment(), song(), beat());
    page->resize(900, 760);
    page->show();
    EXPECT_EQ(page->drummerView(), nullptr);
    page->modeButton(true)->click();
    ASSERT_NE(page->drummerView(), nullptr);
    pump();
    // By now the postponed turn has run too. It must find the views already made, or there would
    // be two of each.
    EXPECT_EQ(page->findChildren<DrummerView*>().size(), 1);
    EXPECT_EQ(page->findChildren<DrummerRegionLane*>().size(), 1);
    EXPECT_TRUE(page->drummerView()->isVisible());
    EXPECT_TRUE(page->regionLane()->isVisible());
    EXPECT_FALSE(page->gridArea()->isVisible());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

TEST_F(DrumPage, TheLibraryWindowEmptiesTheGridsOnEveryRefresh) {
    // The window is never shown or used by name. It has to exist because it is what answers the
    // refresh by emptying the grids.
    LibraryRootView window(app->delegate().environment());
    // Reading the beat once fills the grids. The file is then broken and read again, which puts
    // the beat among the unreadable ones, so a refresh that cleared one collection and not the
    // other would be noticed.
    ASSERT_TRUE(drums().machine(beat(), song()));
    testsupport::writeFile(drumFile(), "\xff\n");
    drums().reloadGrid(beatID);
    ASSERT_FALSE(drums().machine(beat(), song()));
    ASSERT_TRUE(drums().unreadableGrids().contains(beatID));
    // The checks follow with no pump() between, so the grids must be emptied during this call.
    models().texts.bumpRefreshToken();
    EXPECT_TRUE(drums().grids().empty());
    EXPECT_TRUE(drums().unreadableGrids().empty());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// The page with the parts' sound going to a private sound server's null sink.
class DrumPageWithSound : public DrumPage {
  protected:
    // The page as a user finds it a moment after opening it: its kit in, so Play and a
    // clicked step sound at once.
    DrumPartView& open() {
        // The page opens before its kit is necessarily loaded, and a step clicked too early might
        // not be heard. Waiting here keeps loading time out of what the tests listen for, with a
        // minute allowed for a slow machine.
        DrumPage::open();
        const InstrumentPreset kit = beat().preset();
        EXPECT_TRUE(testsupport::runUntil([&] { return SoundLoader::shared().isLoaded(kit); },
                                          std::chrono::seconds(60)));
        return *page;
    }
    // What the sink plays from now on, recorded from its monitor.
    std::unique_ptr<testsupport::Parecord> listen() {
        auto recording = std::make_unique<testsupport::Parecord>(
            std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", dir / "heard.wav");
        // Returns once the sink has settled, so that a test does not make its first sound before
        // the recorder is listening. This is EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(server.waitUntilSettled(testsupport::PrivatePulseAudio::firstSink));
        return recording;
    }
    // Runs the event loop until `done`, for six seconds at most.
    static bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        // Handles events instead of sleeping, since the page's timers and clicks are served on
        // this same thread. The condition is asked once more at the end, so the result tells how
        // things stand then even if time ran out.
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Being a member, the server is up before SetUp and the test body run, and it lasts until the
    // test is over.
    testsupport::PrivatePulseAudio server;
};

TEST_F(DrumPageWithSound, PlayRedrawsTheGridWhilePlayingAndStopEndsIt) {
    open();
    EXPECT_FALSE(page->redrawTimer()->isActive());
    EXPECT_EQ(page->playButton()->text(), "Play");
    page->playButton()->click();
    pump();
    // The model is asked and not just the button. If playing failed, the model's own error message
    // is printed with the failure.
    ASSERT_EQ(app->delegate().parts().playing(), PartsModel::Playing::part(beatID))
        << app->delegate().parts().errorMessage().value_or("").toStdString();
    EXPECT_TRUE(page->redrawTimer()->isActive());
    // 33 ms is about 30 redraws a second. The timer runs during playback alone, so an idle page
    // does not keep redrawing.
    EXPECT_EQ(page->redrawTimer()->interval(), 33);
    EXPECT_EQ(page->playButton()->text(), "Stop");
    testsupport::savePicture(page.get(), "playing.png");
    page->playButton()->click();
    pump();
    EXPECT_EQ(app->delegate().parts().playing(), std::nullopt);
    EXPECT_FALSE(page->redrawTimer()->isActive());
    EXPECT_EQ(page->playButton()->text(), "Play");
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using testsupport::onsets;

TEST_F(DrumPageWithSound, SwungHatsSoundTwoThirdsAndOneThirdOfABeatApart) {
    drums().change(beat(), song(), "Steps", [](DrumMachine& m) {
        DrumPattern& a = *m.pattern("A");
        // All other rows are removed, so that every onset heard is a closed hat.
        a.rows.clear();
        std::vector<DrumStep> hats(16, DrumStep::off);
        // The first two steps of each beat. At 120 a minute the second hat falls at 125 ms and
        // swing moves it by a third of that to about 167 ms, which leaves 333 ms to the next beat.
        // The two distances then alternate.
        for (const int step : {0, 1, 4, 5, 8, 9, 12, 13})
            hats[static_cast<std::size_t>(step)] = DrumStep::on;
        a.rows[DrumVoice::closedHat] = hats;
        m.swing = 50;
    });
    testsupport::Parecord recording(
        std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(testsupport::PrivatePulseAudio::firstSink));
    open();
    page->playButton()->click();
    // Stands in for the fixture's own until within this test and waits up to eight seconds instead
    // of six.
    const auto until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // Eight hats in a row are measured below. Ten leave room to skip one at the start that is not
    // the first of its beat.
    ASSERT_TRUE(until([&] { return onsets(recording.samples(), 48000).size() >= 10; }));
    const auto heard = onsets(recording.samples(), 48000);
    // The first hit may come before the sink is heard: start at a beat's first hat, the one
    // whose next hat comes sooner.
    std::size_t first = 0;
    // 0.25 s lies midway between the short distance of 0.167 and the long one of 0.333. A longer
    // gap means this hat was the second of its beat, so the search moves on by one.
    while (first + 1 < heard.size() && heard[first + 1] - heard[first] > 0.25)
        ++first;
    // Guards the loop below, which reads up to heard[first + 7].
    ASSERT_LE(first + 7, heard.size() - 1);
    // 120 a minute: a 16th is 125 ms, and swing 50 delays every second one by a third.
    for (std::size_t i = first + 1; i <= first + 7; ++i) {
        // Counted from a beat's first hat, odd distances are the short ones within a beat and even
        // ones the long ones to the next beat. Each must be right to within 5 ms.
        const double expected = (i - first) % 2 == 1 ? 0.1667 : 0.3333;
        EXPECT_NEAR(heard[i] - heard[i - 1], expected, 0.005) << i;
    }
    page->playButton()->click();
    EXPECT_TRUE(until([&] { return recording.silent(); }));
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

TEST_F(DrumPageWithSound, AClickedKickSoundsOnceAndTurningItOffIsSilent) {
    const auto heardFile = listen();
    const testsupport::Parecord& recording = *heardFile;
    open();
    // The onsets heard from a click on. A busy machine can play a sound late, so a click
    // that should sound is listened to until it does and half a second beyond, and one that
    // should be silent for a whole second.
    const auto clickAndListen = [&](std::int64_t step, bool sounds) {
        // Where the recording stands before the click. Only what comes after it is searched, so
        // sounds from earlier clicks are not counted again.
        const std::size_t from = recording.samples().size();
        const auto heardSince = [&] {
            const auto all = recording.samples();
            return onsets(
                std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()),
                48000);
        };
        click(0, step);
        // 48000 samples are one second. If the sound is due and its onset is found 0.2 s after the
        // click, this becomes from + 33600, or 0.7 s, which is long enough to catch a second sound
        // that should not be there.
        std::size_t listenTo = from + 48000;
        if (sounds && until([&] { return !heardSince().empty(); }))
            listenTo = from + static_cast<std::size_t>((heardSince().front() + 0.5) * 48000);
        until([&] { return recording.samples().size() >= listenTo; });
        return heardSince().size();
    };
    EXPECT_EQ(clickAndListen(2, true), 1u) << "off to on sounds the kick";
    EXPECT_EQ(clickAndListen(2, true), 1u) << "on to accent sounds it again";
    EXPECT_EQ(clickAndListen(2, false), 0u) << "accent to off is silent";
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 2), DrumStep::off);
}

TEST_F(DrumPageWithSound, ADragSoundsOnlyTheCellsItChanges) {
    // The four cells begin as on, off, on and accent. Pressing the first turns it into an accent,
    // so the last is the one cell that already has the value being painted.
    drums().change(beat(), song(), "Steps", [&](DrumMachine& m) {
        m.setStep("A", DrumVoice::kick, 0, DrumStep::on, {4, 4});
        m.setStep("A", DrumVoice::kick, 1, DrumStep::off, {4, 4});
        m.setStep("A", DrumVoice::kick, 2, DrumStep::on, {4, 4});
        m.setStep("A", DrumVoice::kick, 3, DrumStep::accent, {4, 4});
    });
    const auto heardFile = listen();
    const testsupport::Parecord& recording = *heardFile;
    open();
    // The stroke goes one cell further only once the last cell's sound has been heard and
    // half a second beyond, so that every sound stands apart however late it comes.
    const std::size_t from = recording.samples().size();
    const auto heardSince = [&] {
        const auto all = recording.samples();
        return onsets(
            std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()), 48000);
    };
    // Waits for the stroke's `sounds`th sound, or a second when the cell should be silent.
    const auto settle = [&](std::size_t sounds, bool sounded) {
        // A cell that should be silent is given a second from now, not from the start of the
        // stroke. One that should sound is waited for until the stroke's total reaches `sounds`,
        // and then for half a second after the latest onset.
        std::size_t listenTo = recording.samples().size() + 48000;
        if (sounded && until([&] { return heardSince().size() >= sounds; }))
            listenTo = from + static_cast<std::size_t>((heardSince().back() + 0.5) * 48000);
        until([&] { return recording.samples().size() >= listenTo; });
        return heardSince().size();
    };
    QWidget* grid = page->grid();
    // Press, moves and release are sent one by one, because the button has to stay down while each
    // cell is listened to.
    QTest::mousePress(grid, Qt::LeftButton, {}, cell(0, 0));
    EXPECT_EQ(settle(1, true), 1u);
    // On, off and on become accents and sound; the accent is left as it is.
    const std::size_t expected[] = {2, 3, 3};
    for (std::int64_t step = 1; step <= 3; ++step) {
        QMouseEvent move(QEvent::MouseMove, cell(0, step), grid->mapToGlobal(cell(0, step)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        EXPECT_EQ(settle(expected[step - 1], step < 3), expected[step - 1]) << step;
    }
    QTest::mouseRelease(grid, Qt::LeftButton, {}, cell(0, 3));
    pump();
    for (std::int64_t i = 0; i < 4; ++i)
        EXPECT_EQ(stored().step("A", DrumVoice::kick, i), DrumStep::accent) << i;
}

TEST_F(DrumPage, TheGridTakesThePagesAccentFromTheSongsCover) {
    // A cover of one strong blue, so the accent drawn from it can be told from the default and is
    // sure to have more blue than red.
    testsupport::writePPM(songFolder / "art.ppm", 30, 10, {0.1, 0.2, 0.9});
    Library(*models().model.library()).updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
        meta.artFile = "art.ppm";
    });
    loadLibraryNow(models().model);
    LibraryRootView window(app->delegate().environment());
    models().selection.setSelection(SidebarItem::part(songID, beatID));
    pump();
    const QColor accent = PageAccent::of(window.detail());
    // Had the cover not been taken up, the page and the window could agree on the default accent
    // and the comparison below would prove nothing.
    ASSERT_NE(accent, Color::defaultAccent());
    // The page is made a child of the window's detail view, from which it takes the song's accent.
    page = std::make_unique<DrumPartView>(app->delegate().environment(), song(), beat(),
                                          window.detail());
    page->resize(900, 760);
    page->show();
    pump();
    EXPECT_EQ(page->grid()->contents().accent, accent);
    EXPECT_GT(accent.blue(), accent.red());
    // The window is a local and goes before the fixture's page does. As its parent it would delete
    // the page too, and the fixture would then delete it a second time, so the page is released
    // first.
    page.reset();
}

TEST_F(DrumPage, TheKitMenuListsTheKitsAndSetsThePartsSound) {
    open();
    QAction* kit = menuItem("Kit");
    ASSERT_TRUE(kit && kit->menu());
    QStringList kits;
    QString checked;
    for (QAction* item : kit->menu()->actions()) {
        kits << item->text();
        if (item->isChecked()) checked = item->text();
    }
    EXPECT_EQ(kits.size(), 8);
    // Before anything is chosen, the check must be at the kit the beat already has.
    EXPECT_EQ(checked, DrummerWidgets::text(displayName(beat().preset())));
    for (QAction* item : kit->menu()->actions())
        if (item->text() == "Brushes") item->trigger();
    pump();
    // Read back from the song's record, so that the chosen kit is known to have been saved with
    // the part.
    const auto stored = Library(*models().model.library()).readSongMeta(songFolder).meta;
    for (const InstrumentPart& p : stored.parts)
        if (p.id == beatID) {
            EXPECT_EQ(p.preset(), InstrumentPreset::brushKit);
        }
    // Called for its effect and not its result: the checks below are read from the action found
    // earlier, after the menu has been asked for again. Brushes must be checked and every other
    // kit unchecked.
    menuItem("Kit");
    for (QAction* item : kit->menu()->actions())
        EXPECT_EQ(item->isChecked(), item->text() == "Brushes") << item->text().toStdString();
}

}  // namespace
}  // namespace cadrillo
