// The piano roll in the main window over a song's part: each gesture and key reaches the
// part's MIDI file, read back by mido.

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>

#include <algorithm>

#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "app/kit/CommitSlider.h"
#include "app/kit/Stepper.h"
#include "app/roll/views/RollEdges.h"
#include "app/roll/views/RollHeader.h"
#include "app/roll/views/RollHeaderMenus.h"
#include "app/roll/views/RollToolMenu.h"
#include "app/roll/views/TimingPanel.h"
#include "app/roll/views/tests/RollWindowFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using PianoRollWindow = RollWindowTest;

// Keys go to the widget that holds the focus, as a user's would, so a test that types after a
// click also checks that the click moved the focus.
QWidget* focused() {
    return QApplication::focusWidget();
}

// Matches a whole line anywhere in the file. It suits steps that change one note; tests that care
// about all the notes compare the full list.
bool has(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// The steps share one window and build on each other: each starts from the file the one before it
// left, so their order matters.
TEST_F(PianoRollWindow, GesturesAndKeysEditThePartsFile) {
    open();
    ASSERT_TRUE(view->host());
    ASSERT_EQ(file(), (std::vector<std::string>{"960", line(60, 0, 1, 100), line(64, 1, 1, 90),
                                                line(67, 2, 2, 80)}));

    // A pencil click: the row's pitch, snapped to the sixteenth, at the pencil's velocity.
    roll().setTool(RollTool::pencil);
    // Quarter 4.05 lies in the sixteenth from 4 to 4.25, so the note starts at 4 and lasts 0.25.
    click(at(4.05, 72));
    EXPECT_TRUE(has(file(), line(72, 4, 0.25, 80))) << "a new C5 at quarter 4";
    picture(body().window(), "roll-pencil-note");

    // A body drag up a row and right a beat moves E4 to F4 a beat later.
    roll().setTool(RollTool::pointer);
    // The press is in the middle of E4, which runs from 1 to 2, well away from its edges, so the
    // drag moves the note and does not resize it.
    drag(at(1.5, 64), at(2.5, 65));
    auto now = file();
    EXPECT_TRUE(has(now, line(65, 2, 1, 90)));
    // The old place must be empty too, or a drag that copied the note would pass.
    EXPECT_FALSE(has(now, line(64, 1, 1, 90)));

    // The end edge of G4 (quarters 2 to 4) dragged to 4.6 lengthens it to the line at 4.5.
    const RollMetrics m = roll().zoom().metrics();
    // One pixel before the note's end and halfway down its row, so the press lands on the edge of
    // the note and not on the empty grid after it.
    const QPoint end = QPointF(m.x(QuarterNotes(4)) - 1, m.y(67) + m.rowHeight / 2).toPoint();
    // The drop at 4.6 falls between the lines at 4.5 and 4.75. The end goes to 4.5 while the start
    // stays at 2, which gives the length of 2.5.
    drag(end, QPointF(m.x(QuarterNotes(4.6)), m.y(67) + m.rowHeight / 2).toPoint());
    EXPECT_TRUE(has(file(), line(67, 2, 2.5, 80)));

    // Backspace deletes the selected note.
    click(at(0.5, 60));
    // The selection holds positions in the list of notes, and C4 is the first. Checked before the
    // key, so a click that missed is not mistaken for a Backspace that failed.
    ASSERT_EQ(roll().host().selection(), NoteSelection{0});
    QTest::keyClick(focused(), Qt::Key_Backspace);
    pump();
    EXPECT_FALSE(has(file(), line(60, 0, 1, 100)));

    // Ctrl+Z, the Edit menu's Undo, brings it back.
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    pump();
    EXPECT_TRUE(has(file(), line(60, 0, 1, 100)));
}

TEST_F(PianoRollWindow, QQuantizesANoteOffTheGrid) {
    // The note starts 30/960 of a quarter, about 0.03, after quarter 8. Q must bring the start
    // back to 8 and leave the length and velocity alone.
    parts->applyEdit({PartNote(60, QuarterNotes(8 + 30.0 / 960), QuarterNotes(1), 100)}, {0},
                     "Play", part().id, song().id());
    open();
    // Nothing is clicked in this test, so the body is given the focus directly for the key to
    // reach it.
    body().setFocus();
    QTest::keyClick(focused(), Qt::Key_Q);
    pump();
    EXPECT_EQ(file(), (std::vector<std::string>{"960", line(60, 8, 1, 100)}));
}

TEST_F(PianoRollWindow, AKeyboardDragSelectsThePitchesBetween) {
    // Pitches 59 and 65 lie just outside the drag from 64 down to 60, so they show that the
    // selection stops at both ends.
    parts->applyEdit({PartNote(59, QuarterNotes(0), QuarterNotes(1), 100),
                      PartNote(60, QuarterNotes(1), QuarterNotes(1), 100),
                      PartNote(62, QuarterNotes(2), QuarterNotes(1), 100),
                      PartNote(64, QuarterNotes(3), QuarterNotes(1), 100),
                      PartNote(65, QuarterNotes(4), QuarterNotes(1), 100)},
                     {}, "Play", part().id, song().id());
    open();
    RollKeyboard& keys = *body().keyboard();
    const RollMetrics m = roll().zoom().metrics();
    const double top = roll().zoom().viewport().y;
    // The metrics measure rows from the top of the whole content and the events from the
    // keyboard's own top, so the scroll offset is taken off. Half a row is added to aim at the
    // middle of the key.
    const auto key = [&](int pitch) {
        return QPointF(10, m.y(pitch) + m.rowHeight / 2 - top).toPoint();
    };
    QTest::mousePress(&keys, Qt::LeftButton, {}, key(64));
    QTest::mouseMove(&keys, key(62));
    QTest::mouseMove(&keys, key(60));
    // The held pitch follows the pointer, so it is the last key reached and not the one first
    // pressed; after the release there is none.
    EXPECT_EQ(keys.heldPitch(), 60);
    QTest::mouseRelease(&keys, Qt::LeftButton, {}, key(60));
    // Positions 1, 2 and 3 are pitches 60, 62 and 64, both ends of the drag included.
    EXPECT_EQ(roll().host().selection(), (NoteSelection{1, 2, 3}));
    EXPECT_FALSE(keys.heldPitch());
}

TEST_F(PianoRollWindow, AnotherPartOrSongRecordRefreshesTheHostNotTheController) {
    open();
    // Kept so that the checks after each change can tell whether it is still the same object.
    RollController* controller = &roll();
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::grandPiano,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(2), 100)});
    // The first change hands the open view another part; its notes must appear under the old
    // controller.
    view->update(bass, song());
    pump();
    EXPECT_EQ(&roll(), controller);
    EXPECT_EQ(roll().host().notes(),
              std::vector{PartNote(40, QuarterNotes(0), QuarterNotes(2), 100)});

    Library library = *model->library();
    // The second change is to the song's record and not the part: the time signature becomes 3/4
    // through a copy of the model's library, and the host must show it after the reload.
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
        meta.timeSignature = TimeSignature{3, 4};
    });
    reloadFromOutside();
    pump();
    EXPECT_EQ(roll().host().timeSignature(), (TimeSignature{3, 4}));
    EXPECT_EQ(&roll(), controller);
}

TEST_F(PianoRollWindow, AReadOnlyRollTakesNoFocusAndNoKeys) {
    open(false);
    click(at(0.5, 60));
    EXPECT_FALSE(body().hasFocus());
    // Sent to the body itself, since the read-only body has no focus and focused() would not give
    // it.
    QTest::keyClick(&body(), Qt::Key_A);
    EXPECT_FALSE(roll().display().showLane()) << "a key the map takes, not handled";
    EXPECT_EQ(body().focusPolicy(), Qt::NoFocus);
    // The same key on the same window now shows the lane, which proves that it was the read-only
    // state that held it back before.
    view->setEditable(true);
    EXPECT_EQ(body().focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&body(), Qt::Key_A);
    EXPECT_TRUE(roll().display().showLane());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using namespace testsupport;

using PianoRollPanels = RollWindowTest;

TEST_F(PianoRollPanels, RightClickTransposeUpAnOctave) {
    open();
    click(at(1.5, 64));
    const QPoint inWindow = content()->mapTo(window.get(), at(1.5, 64));
    // Sent through the window and not straight to the widget, because Qt makes the context menu
    // event from a right click as it comes in through the window.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, inWindow);
    pump();
    QMenu* menu = body().grid()->shortcutMenu();
    ASSERT_TRUE(menu) << "no context menu";
    picture(menu, "roll-context-menu");
    QAction* transpose = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Transpose")) transpose = action;
    ASSERT_TRUE(transpose && transpose->menu());
    // Without a match nothing is triggered, and the comparison of the file below fails.
    for (QAction* action : transpose->menu()->actions())
        if (action->text() == QStringLiteral("Up an Octave")) action->trigger();
    menu->close();
    pump();
    // An octave is 12 semitones, so 64 becomes 76. The other two notes, not selected, must stay as
    // they were.
    EXPECT_EQ(file(), (std::vector<std::string>{"960", line(60, 0, 1, 100), line(76, 1, 1, 90),
                                                line(67, 2, 2, 80)}));
}

TEST_F(PianoRollPanels, TheInspectorSendsEachFinishedSetting) {
    open();
    body().header()->timingButton()->click();
    pump();
    ASSERT_TRUE(body().header()->inspectorPopover());
    auto* inspector = body().header()->inspectorPopover()->findChild<PartTimingInspector*>();
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->strength()->isEnabled()) << "the grid is off";
    EXPECT_EQ(inspector->velocity()->text(), QStringLiteral("Velocity  ±0"));

    // Emitted by hand because setCurrentIndex would move the menu without the signal the panel
    // listens to.
    emit inspector->gridMenu()->activated(5);  // 1/16
    pump();
    ASSERT_TRUE(roll().host().partSettings().quantizeSettings());
    EXPECT_EQ(roll().host().partSettings().quantizeSettings()->grid->label(), "1/16");
    ASSERT_TRUE(inspector->strength()->isEnabled());
    picture(body().header()->inspectorPopover(), "roll-inspector");

    // Made after the grid was chosen, so it counts only what the strength slider causes.
    QSignalSpy sent(&roll().host(), &RollHost::settingsChanged);
    QSlider* strength = inspector->strength()->slider();
    // With the slider held down, each new position is part of a drag. Of 90, 75 and 60 only the
    // last may reach the host, once the slider is let go.
    strength->setSliderDown(true);
    for (const int value : {90, 75, 60})
        strength->setSliderPosition(value);
    EXPECT_EQ(roll().host().partSettings().quantizeSettings()->strength, 100)
        << "nothing sent mid-drag";
    EXPECT_EQ(sent.count(), 0);
    strength->setSliderDown(false);
    pump();
    EXPECT_EQ(roll().host().partSettings().quantizeSettings()->strength, 60);
    EXPECT_EQ(sent.count(), 1) << "sent once, when the drag ended";

    inspector->range()->plus()->click();
    pump();
    EXPECT_EQ(roll().host().partSettings().quantizeSettings()->range, 5);
    // One step below the bound: the first click gives 960 and the second must stay there and not
    // reach 965. The lower end is tried the same way.
    inspector->range()->setValue(955);
    inspector->range()->plus()->click();
    inspector->range()->plus()->click();
    pump();
    EXPECT_EQ(inspector->range()->value(), 960);
    inspector->range()->setValue(-955);
    inspector->range()->minus()->click();
    inspector->range()->minus()->click();
    EXPECT_EQ(inspector->range()->value(), -960);

    inspector->gate()->button(1)->click();  // Fix
    pump();
    EXPECT_EQ(roll().host().partSettings().gateTime(), GateTime::fixed(30));
    const auto lines = file();
    ASSERT_EQ(lines.size(), 4u);
    // Starts at 1 because the first line is not a note.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& note = lines[i];
        // The inner find gives the first space and the outer one the second, so the text after it
        // is the third field, the length. The space in "30 " keeps a length such as 300 from
        // passing.
        EXPECT_EQ(note.substr(note.find(' ', note.find(' ') + 1) + 1, 3), "30 ") << note;
    }
}

TEST_F(PianoRollPanels, TheHistoryListGoesToTheChosenStep) {
    open();
    // Three edits and one undo give a list with a step before the current one, the current one
    // itself, and one undone after it.
    for (const int pitch : {61, 62, 63})
        parts->applyEdit({PartNote(std::uint8_t(pitch), QuarterNotes(0), QuarterNotes(1), 100)}, {},
                         "Step " + std::to_string(pitch), part().id, song().id());
    parts->undoHistory().undo(part().id, song().id());
    pump();
    body().header()->historyButton()->click();
    pump();
    auto* list = body().header()->historyPopover()->findChild<RollHistoryList*>();
    ASSERT_TRUE(list);
    const auto rows = list->rows();
    // One row for the state at opening and one for each of the three edits.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Opened"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Step 62"));
    EXPECT_TRUE(rows[2].current);
    EXPECT_TRUE(rows[3].undone);
    EXPECT_FALSE(rows[1].undone);

    // Choosing the first row goes back over two steps at once, so the file must hold the three
    // opening notes again.
    list->rowButton(0)->click();
    pump();
    EXPECT_TRUE(list->rows()[0].current);
    EXPECT_TRUE(list->rows()[1].undone);
    EXPECT_TRUE(body().header()->historyPopover()) << "the list stays open";
    EXPECT_EQ(file(), (std::vector<std::string>{"960", line(60, 0, 1, 100), line(64, 1, 1, 90),
                                                line(67, 2, 2, 80)}));
}

TEST_F(PianoRollPanels, PicturesOfTheMainStates) {
    open();
    picture(window.get(), "roll-notes");

    click(at(1.5, 64));
    click(at(2.5, 67), Qt::ShiftModifier);
    picture(window.get(), "roll-selection");
    roll().menus().showToast("Copied 2 notes");
    picture(body().header(), "roll-header-toast");
    // Cleared so that the toast does not show in the pictures that follow.
    roll().menus().setToast(std::nullopt);

    // The button stays down while the picture is taken, because the ghosts belong to a move in
    // progress; the release comes after it.
    QTest::mousePress(content(), Qt::LeftButton, {}, at(1.5, 64));
    QTest::mouseMove(content(), at(2, 66));
    QTest::mouseMove(content(), at(3.5, 69));
    pump();
    picture(window.get(), "roll-move-with-ghosts");
    QTest::mouseRelease(content(), Qt::LeftButton, {}, at(3.5, 69));
    pump();

    roll().display().setShowLane(true);
    pump();
    picture(window.get(), "roll-velocity-lane");
    roll().display().setLaneKind(ControllerKind::pitchBend());
    pump();
    picture(window.get(), "roll-pitch-bend-lane");
    roll().display().setShowLane(false);

    body().setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    pump();
    ASSERT_TRUE(body().grid()->toolMenu());
    picture(window.get(), "roll-tool-menu");
    // With the tool menu open, P must both choose the pencil and close the menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    pump();
    EXPECT_EQ(roll().tool(), RollTool::pencil);
    EXPECT_FALSE(body().grid()->toolMenu());

    QImage snapMenu;
    // Queued before the click, because a popup menu can run its own event loop and hold the click
    // until it closes. The timer then fires inside that loop, takes the picture and closes the
    // menu so that the test can go on.
    QTimer::singleShot(0, [&] {
        if (QWidget* open = QApplication::activePopupWidget()) {
            snapMenu = picture(open, "roll-snap-menu");
            open->close();
        }
    });
    QTest::mouseClick(body().header()->snapButton(), Qt::LeftButton);
    pump();
    // The image stays null if no popup was open when the timer fired.
    EXPECT_FALSE(snapMenu.isNull()) << "the snap menu opened";

    body().header()->historyButton()->click();
    pump();
    ASSERT_TRUE(body().header()->historyPopover());
    picture(body().header()->historyPopover(), "roll-history");
    body().header()->historyPopover()->close();
    pump();
    // Closing the popover itself must also clear the flag that says it is showing, or the two
    // would disagree. The repeat sheet below is held to the same rule.
    EXPECT_FALSE(roll().menus().showingHistory());

    roll().menus().setAskingRepeat(true);
    pump();
    ASSERT_TRUE(body().repeatSheet());
    picture(body().repeatSheet(), "roll-repeat-sheet");
    body().repeatSheet()->close();
    pump();
    EXPECT_FALSE(roll().menus().askingRepeat());

    // An edit with no notes empties the part, which is when the grid's hint has to appear.
    parts->applyEdit({}, {}, "Clear", part().id, song().id());
    pump();
    EXPECT_FALSE(body().grid()->emptyHint()->isHidden());
    picture(window.get(), "roll-empty-hint");
}

}  // namespace
}  // namespace cadrillo
