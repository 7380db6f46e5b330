// The song page's multitrack area used as a new user would, in the application main()
// builds: a change in a Drummer region's editor leaves the page where it was, Ctrl+Z
// after a region's menu takes the step back, and the empty area promises only what this
// computer can keep.

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerManualTab.h"
#include "app/drums/views/DrummerView.h"
#include "app/entry/tests/MultitrackAppFixture.h"
#include "app/kit/CommitSlider.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/views/DAWDrummerEditor.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/parts/PartsModel.h"
#include "app/roll/RollAudition.h"
#include "app/roll/RollController.h"
#include "app/roll/RollMenus.h"
#include "app/roll/views/PianoRollView.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/testing/Pictures.h"

using namespace cadrillo;

namespace {

// The tests drive a song page with synthetic clicks, drags and keys, and judge the result by the
// edit history, the session files and the state of the widgets. Edits to the session finish some
// time after the input, so the code pumps events for a bounded number of rounds and then asserts,
// which turns a missing result into a failure rather than a hang. The Drummer test starts with
// openDrummerRegion(), which fills the page, timeline and clip that the other helpers rely on. The
// last test builds its own window around a piano roll instead.
class SongPageWalkApp : public testsupport::MultitrackAppTest {
  protected:
    // The song page with a Drummer lane added to the session and its region's editor open.
    void openDrummerRegion() {
        showSongWithSession();
        // The lane is written to the session files against the revision just read, not through the
        // area's model. The model is therefore told to load its sessions again, and the loop waits
        // until it shows both lanes.
        files().applyEdits(
            {DAWNewLane::edits(DAWLaneKind::drummer, files().readSession(), UUID::random())},
            files().readSession().revision, false);
        area->model()->sessionList().loadSessions();
        for (int round = 0; round < 50 && lanes() < 2; ++round)
            pump();
        ASSERT_EQ(lanes(), 2u);
        timeline = app->mainWindow().findChild<DAWTimeline*>();
        ASSERT_TRUE(timeline);
        const DAWSession session = files().readSession();
        // The new lane is expected second in the session, and its region is found by the lane's
        // id. Without such a region the optional stays empty and the setup stops at the assertion.
        for (const DAWClip& clip : session.clips)
            if (clip.lane == session.lanes[1].id) drummerClip = clip.id;
        ASSERT_TRUE(drummerClip);
        QTest::mouseDClick(timeline, Qt::LeftButton, {},
                           timeline->regionFrame(*drummerClip)->center().toPoint());
        // The editor can exist before its content is shown, so the wait asks for both.
        for (int round = 0; round < 50 && !(drummer() && drummer()->content()->isVisible());
             ++round)
            pump();
        ASSERT_TRUE(drummer() && drummer()->content()->isVisible());
        page = scrollAreaAround(drummer());
        ASSERT_TRUE(page) << "the song page scrolls";
    }
    // Gives 0 while the model or its session is still absent, so it can be polled during loading.
    std::size_t lanes() const {
        return area->model() && area->model()->session() ? area->model()->session()->lanes.size()
                                                         : 0;
    }
    // Looked up on each call, because there is no Drummer editor until a region's editor is open.
    DAWDrummerEditor* drummer() const {
        return area->regionEditor() ? area->regionEditor()->drummerEditor() : nullptr;
    }
    static QScrollArea* scrollAreaAround(QWidget* widget) {
        QScrollArea* outer = nullptr;
        // The walk goes on to the top and keeps the last match, so the outermost scroll area wins:
        // for a widget in area A inside area B it returns B. The result is null if no parent
        // scrolls.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) outer = scroll;
        return outer;
    }
    // Scrolls the page so that the widget sits in the middle of its view.
    int scrollTo(QWidget* widget) {
        // A vertical margin of half the viewport, say 300 for a height of 600, is what brings the
        // widget to the middle. Near either end of the page the scroll bar's range limits this, so
        // callers compare with the returned value.
        page->ensureWidgetVisible(widget, 0, page->viewport()->height() / 2);
        pump();
        return page->verticalScrollBar()->value();
    }
    // Waits until the session's history names the step.
    void awaitStep(const std::string& name, std::size_t before) {
        // The name alone is not enough, since several steps in a row can share it, as the three
        // "Kick Step" edits do. The caller must take the stack's size before its input, and the
        // stack must have grown past that size. The reference lets each round see the current
        // stack.
        const auto& undo = area->model()->editQueue().undoStack();
        for (int round = 0; round < 100 && !(undo.size() > before && undo.back().name == name);
             ++round)
            pump();
        ASSERT_GT(undo.size(), before);
        EXPECT_EQ(undo.back().name, name);
    }
    // isAncestorOf() is false for the editor itself, so the focus has to be on a widget inside it.
    // No focus at all counts as false.
    bool focusInDrummer() const {
        QWidget* focused = QApplication::focusWidget();
        return focused && drummer() && drummer()->isAncestorOf(focused);
    }

    QScrollArea* page = nullptr;
    DAWTimeline* timeline = nullptr;
    std::optional<UUID> drummerClip;
};

TEST_F(SongPageWalkApp, ADrummerEditInARegionKeepsThePageWhereItWas) {
    openDrummerRegion();
    DrummerTabs* tabs = drummer()->tabs();
    QTest::mouseClick(drummer()->picker()->segments()[2], Qt::LeftButton);
    ASSERT_TRUE(tabs->manualTab());
    std::size_t steps = area->model()->editQueue().undoStack().size();
    QTest::mouseClick(tabs->manualTab()->placeButton(), Qt::LeftButton);
    awaitStep("Manual Kick & Snare", steps);
    // The length picker is awaited separately, because the step can reach the history before the
    // tab shows its controls.
    for (int round = 0; round < 50 && !tabs->manualTab()->lengthPicker(); ++round)
        pump();
    ASSERT_TRUE(tabs->manualTab() && tabs->manualTab()->lengthPicker());

    // One step after another, each a click where the last one left the page.
    for (const int step : {4, 6, 12}) {
        QAbstractButton* cell = tabs->manualTab()->rows().at(0).cells.at(step);
        const int scrolled = scrollTo(cell);
        // At 0 the later comparison would prove nothing, as a page thrown back to its top would
        // also read 0.
        ASSERT_GT(scrolled, 0) << "the editor lies below the first screen of the page";
        const QString was = cell->accessibleDescription();
        steps = area->model()->editQueue().undoStack().size();
        QTest::mouseClick(cell, Qt::LeftButton);
        awaitStep("Kick Step", steps);
        pump();
        EXPECT_EQ(page->verticalScrollBar()->value(), scrolled) << "step " << step;
        EXPECT_TRUE(focusInDrummer()) << "the focus stays in the Drummer editor";
        // The cell is fetched again by its index, so the check reads the button now in the grid
        // even if the edit rebuilt the row.
        EXPECT_NE(tabs->manualTab()->rows().at(0).cells.at(step)->accessibleDescription(), was);
    }
    testsupport::savePicture(&app->mainWindow(), "song-page-drummer-manual-step.png");

    // A drag of Complexity on the main tab.
    QTest::mouseClick(drummer()->picker()->segments()[0], Qt::LeftButton);
    ASSERT_TRUE(tabs->mainTab());
    QSlider* slider = tabs->mainTab()->complexity()->slider();
    const int scrolled = scrollTo(slider);
    steps = area->model()->editQueue().undoStack().size();
    // The drag runs from two fifths to four fifths of the width. For a slider 200 wide that is x
    // from 80 to 160, in eleven moves 8 apart, with the release at 160.
    const QPoint from(slider->width() * 2 / 5, slider->height() / 2);
    const QPoint to(slider->width() * 4 / 5, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int x = from.x(); x <= to.x(); x += 8)
        QTest::mouseMove(slider, QPoint(x, from.y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    awaitStep("Complexity", steps);
    pump();
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(focusInDrummer());
    // Only a lower bound is checked, since the exact value depends on the slider's width and
    // style.
    EXPECT_GT(drummer()->host()->settings()->complexity, 40);
}

// Ctrl+Z right after a command of a region's menu, with no other click between, takes
// the command back, as the Edit menu's Undo does.
TEST_F(SongPageWalkApp, CtrlZAfterARegionsMenuUndoesItsCommand) {
    showSongWithSession();
    MainWindow& window = app->mainWindow();
    auto* lanes = window.findChild<DAWTimeline*>();
    ASSERT_TRUE(lanes && lanes->isVisible());
    const DAWClip clip = files().readSession().clips.at(0);
    // The playhead has to lie inside the region for the split to make two clips out of one.
    area->model()->transport().setStartAt(QuarterNotes(4));
    pump();
    const QPoint at = lanes->regionFrame(clip.id)->topLeft().toPoint() + QPoint(30, 20);

    // The menu opens at a right press and its item is clicked.
    bool chosen = false;
    // Queued before the press because it must run while the context menu event is being handled:
    // the chosen flag is asserted right after that, with no pump between.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (action->text() == "Split at Playhead") {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        // Without the item the menu is closed, so the test goes on to fail at the assertion
        // instead of staying in an open menu.
        menu->close();
    });
    // A right press, then the menu the window system asks for.
    QTest::mousePress(lanes, Qt::RightButton, {}, at);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, at, lanes->mapToGlobal(at));
    QApplication::sendEvent(lanes, &ask);
    QTest::mouseRelease(lanes, Qt::RightButton, {}, at);
    ASSERT_TRUE(chosen);
    const auto& undo = area->model()->editQueue().undoStack();
    for (int round = 0; round < 50 && undo.empty(); ++round)
        pump();
    ASSERT_FALSE(undo.empty());
    EXPECT_EQ(undo.back().name, "Split Region");
    // The files are read again here and after the undo, so both the split and its reversal must
    // have been written, not just listed in the history.
    ASSERT_EQ(files().readSession().clips.size(), 2u);

    // The key goes wherever the menu left the focus, or to the window if nothing has it; a click
    // to set the focus would hide the case being tested.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;

    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    // An entry on the redo stack marks the undo as finished, and its name shows which step was
    // taken back.
    const auto& redo = area->model()->editQueue().redoStack();
    for (int round = 0; round < 50 && redo.empty(); ++round)
        pump();
    ASSERT_FALSE(redo.empty()) << "Ctrl+Z took nothing back";
    EXPECT_EQ(redo.back().name, "Split Region");
    EXPECT_EQ(files().readSession().clips.size(), 1u);
}

// Notes ▸ Repeat… over a part's roll: the sheet dims the window and has its outline,
// where no window manager frames it.
TEST_F(SongPageWalkApp, TheRepeatNotesSheetDimsTheWindow) {
    SongWithKeys start = makeSongWithKeys();
    app = std::make_unique<CadrillworkApp>(*defaults, services());
    AppDelegate& delegate = app->delegate();
    await(delegate.models().opening.open(dir / "Lib", false));
    const UUID songID = start.library.readSongMeta(start.folder).meta.id;
    // Stored before the roll view is built, so the setting is already in place when the view
    // starts.
    defaults->setData(RollAudition::midiOutKey, "false");
    MainWindow& window = app->mainWindow();
    auto* view = new PianoRollView(delegate.parts(), start.keys,
                                   *delegate.models().model.snapshot().song(songID), true);
    // The window takes ownership of the view, so the test doesn't delete it.
    window.setCentralWidget(view);
    window.resize(1100, 700);
    window.show();
    pump();

    view->editor()->roll()->menus().setAskingRepeat(true);
    pump();
    QWidget* sheet = view->editor()->body()->repeatSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto* shade = window.findChild<QWidget*>(QStringLiteral("sheetShade"));
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    // The shade must cover the whole client area: at 1100 by 700, a rectangle of that size
    // starting at 0, 0.
    EXPECT_EQ(shade->geometry(), window.rect());
    ASSERT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("sheetOutline")));
    testsupport::savePicture(&window, "repeat-notes-over-window.png");
    testsupport::savePicture(sheet, "repeat-notes-sheet-outlined.png");
    view->editor()->roll()->menus().setAskingRepeat(false);
    pump();
    // findChild() also finds hidden widgets, so the shade has to be gone, not merely invisible.
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("sheetShade")));
}

}  // namespace
