// The roll's header, lane, item lists and Repeat sheet over a plain list host.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "app/base/ManualClock.h"
#include "app/kit/Stepper.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEdges.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/roll/views/RollHeader.h"
#include "app/roll/views/RollLane.h"
#include "app/roll/views/RollMenuItems.h"
#include "app/roll/views/RollRepeatSheet.h"
#include "app/roll/views/RollSummaryLabel.h"
#include "app/roll/views/RollToolMenu.h"
#include "app/testing/ListHost.h"
#include "core/editing/NoteSummary.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::AnnouncingHost;
using testsupport::ListHost;
using testsupport::MemoryDefaults;

// The velocities lie close to both ends of 1 to 127, so a shift or a random spread soon runs into
// a limit. The roll is declared last because it is built on the three members before it.
class RollPanels : public ::testing::Test {
  protected:
    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 10),
                   PartNote(64, QuarterNotes(1), QuarterNotes(1), 120),
                   PartNote(67, QuarterNotes(2), QuarterNotes(1), 5)}};
    RollController roll{host, defaults, clock, false};
};

// Finds the first action with exactly this text, including any key hint or doubled ampersand in
// it, and returns nullptr when there is none. It looks at the menu's own actions, not into
// submenus.
QAction* item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST_F(RollPanels, TheSnapTextNamesTheDivisionOrTheMode) {
    struct Row {
        bool on;
        RollSnapMode mode;
        double step;
        const char* expected;
    };
    // A step is in quarters and a whole note has four, so 1/3 reads 4 / (1/3) = 12 and 0.5 reads
    // 8. A step of 0.3 fits no division and reads 1/16, although 1/3 is closer, so this is not a
    // rounding to the nearest name. Beat mode ignores the step, and snap being off goes before
    // both.
    const Row rows[] = {
        {true, RollSnapMode::division, 1.0 / 3, "1/12"},
        {true, RollSnapMode::division, 0.3, "1/16"},
        {true, RollSnapMode::division, 0.5, "1/8"},
        {true, RollSnapMode::beat, 0.5, "Beat"},
        {false, RollSnapMode::beat, 0.5, "Off"},
    };
    for (const Row& row : rows) {
        roll.snap().setSnapOn(row.on);
        roll.snap().setSnapMode(row.mode);
        roll.snap().setStep(row.step);
        EXPECT_EQ(RollHeader::snapText(roll), QString::fromLatin1(row.expected)) << row.expected;
    }
    EXPECT_EQ(RollHeader::toolItemText(RollTool::pencil), QStringLiteral("Pencil  (P)"));
    // A tool without a single key of its own shows the key sequence that picks it.
    EXPECT_EQ(RollHeader::toolItemText(RollTool::pointer), QStringLiteral("Pointer  (T T)"));
}

TEST_F(RollPanels, TheVelocityFieldMovesTheSelectionByOneStep) {
    host.setSelection({0, 1});
    RollHeader header(roll);
    ASSERT_FALSE(header.velocityField()->isHidden());
    // With velocities 10 and 120 selected, the slider stands at the 10 of note 0, and a drag is
    // measured from there.
    EXPECT_EQ(header.velocitySlider()->value(), 10);
    header.velocityDragBegan();
    header.velocityMoved(60);
    // The shift counts from the start of the drag: 100 - 10 = 90, not added to the 50 of the move
    // before. Note 0 gets 100, and note 1 would get 210 and stops at 127.
    header.velocityMoved(100);
    ASSERT_TRUE(roll.gesture().preview());
    EXPECT_EQ(roll.gesture().preview()->notes[1].velocity, 127) << "each clamped by itself";
    EXPECT_TRUE(host.commits.empty()) << "only a preview while dragging";
    header.velocityDragEnded();
    // Two moves and a release make one commit, so the whole drag is a single step to undo.
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].name, "Velocity");
    EXPECT_EQ(host.notes()[0].velocity, 100);
    EXPECT_EQ(host.notes()[1].velocity, 127);
    EXPECT_FALSE(roll.gesture().preview());

    // Dragging to 20 would shift the notes by -80. The preview may show that, but the release must
    // leave the host as it was.
    roll.setEditable(false);
    header.velocityDragBegan();
    header.velocityMoved(20);
    EXPECT_TRUE(roll.gesture().preview()) << "a read-only roll still previews";
    header.velocityDragEnded();
    EXPECT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.notes()[0].velocity, 100) << "and reverts on release";

    // The part has three notes, so index 7 points at nothing. The drag has to cope with a
    // selection without notes.
    host.setSelection({7});
    header.velocityDragBegan();
    header.velocityMoved(90);
    header.velocityDragEnded();
    EXPECT_EQ(header.velocityNumber()->text(), QStringLiteral("0")) << "no shown note there";
}

TEST(RollHeaderRefresh, AnEditRefreshesTheHeaderOnceWithWhatItLeft) {
    MemoryDefaults defaults;
    ManualClock clock;
    // The pitches 60, 64 and 67 form a C major chord, which is what the summary names. Two
    // semitones up they are 62, 66 and 69, a D major chord.
    AnnouncingHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 70),
                         PartNote(64, QuarterNotes(0), QuarterNotes(1), 90),
                         PartNote(67, QuarterNotes(0), QuarterNotes(1), 110)}};
    RollController roll{host, defaults, clock, false};
    host.setSelection({0, 1, 2});
    RollHeader header(roll);
    ASSERT_EQ(header.summary()->text(), QStringLiteral("C"));

    // The count is compared before and after, so refreshes from building the header do not matter.
    // One command changes the notes, the summary and the undo step at once and must still refresh
    // the header a single time.
    int before = header.refreshes();
    roll.perform(RollCommand::transpose(2));
    EXPECT_EQ(header.refreshes() - before, 1);
    EXPECT_EQ(header.summary()->text(), QStringLiteral("D"));
    EXPECT_EQ(header.velocitySlider()->value(), 70);
    EXPECT_EQ(header.undoButton()->toolTip(), QStringLiteral("Undo Transpose 3 Notes (Ctrl+Z)"));

    // News from outside a commit is shown at once.
    host.setSelection({1});
    EXPECT_EQ(header.summary()->text(), QString::fromStdString("1 note \u00B7 " + noteName(66)));
    before = header.refreshes();
    roll.perform(RollCommand::transpose(2));
    roll.perform(RollCommand::transpose(-12));
    // The single refresh holds for each command, so two in a row give two and are not merged. The
    // pitch goes 66 + 2 - 12 = 56, which is Ab3.
    EXPECT_EQ(header.refreshes() - before, 2);
    EXPECT_EQ(header.summary()->text(), QString::fromUtf8("1 note \u00B7 Ab3"));
    EXPECT_EQ(header.velocitySlider()->value(), 90);
}

TEST_F(RollPanels, AHostThatIsNotASongPartHasNoTimingOrHistory) {
    RollHeader clip(roll);
    EXPECT_EQ(clip.timingButton(), nullptr);
    EXPECT_EQ(clip.historyButton(), nullptr);
    EXPECT_EQ(clip.undoButton()->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_FALSE(clip.undoButton()->isEnabled());
    // Without a selection the command must leave no commit, as the next one is expected to be the
    // first that the undo button names.
    roll.perform(RollCommand::transpose(1));
    EXPECT_TRUE(roll.host().selection().empty()) << "nothing selected, nothing done";
    host.setSelection({0});
    roll.perform(RollCommand::transpose(1));
    emit host.historyChanged();  // as a host that keeps a history announces it
    EXPECT_EQ(clip.undoButton()->toolTip(), QStringLiteral("Undo Transpose Note (Ctrl+Z)"));

    // The host becomes a song part before the second header is built, so that header finds it so
    // from the start.
    host.songPart = true;
    RollHeader part(roll);
    EXPECT_NE(part.timingButton(), nullptr);
    EXPECT_EQ(part.timingButton()->text(), QStringLiteral("Q Off"));
}

TEST_F(RollPanels, TheLanePicksTheNearerNoteUnlessOnlyTheFartherIsSelected) {
    // At 40 points a quarter the notes stand at x = 40 and 1.275 * 40 = 51.
    host.setNotes({PartNote(60, QuarterNotes(1), QuarterNotes(1), 50),
                   PartNote(62, QuarterNotes(1.275), QuarterNotes(1), 70)});
    roll.zoom().setQuarterWidth(40);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    RollLane lane(roll);
    lane.resize(600, RollLane::laneHeight);
    // 45 is 5 points from the first note (40) and 6 from the second (51).
    const double h = RollLane::laneHeight;
    const QPointF top(45, 4);
    // The start and the current point are the same, so this is a click without any travel. It sets
    // the velocity from the height alone, and 4 points below the top already gives 127.
    lane.dragChanged(top, top);
    lane.dragEnded(top, top);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.notes()[0].velocity, 127);
    EXPECT_EQ(host.notes()[1].velocity, 70);

    // Both notes are still within reach of x = 45, at 5 and 6 points. A selected note goes before
    // a nearer one that is not selected.
    host.setSelection({1});
    const QPointF low(45, h - 4);
    lane.dragChanged(low, low);
    lane.dragEnded(low, low);
    EXPECT_EQ(host.notes()[1].velocity, 1) << "the selected one, though farther";
    EXPECT_EQ(host.notes()[0].velocity, 127);

    host.setSelection({});
    // At x = 60 the closer note is 9 points away and the other 20, so neither is picked and the
    // count of commits stays at 2.
    const QPointF far(60, 4);
    lane.dragChanged(far, far);
    lane.dragEnded(far, far);
    EXPECT_EQ(host.commits.size(), 2u) << "no note within 7 points";
}

TEST_F(RollPanels, ALaneDragEndingWhileReadOnlyLeavesNoPreviewAndNoDrag) {
    roll.zoom().setQuarterWidth(40);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    RollLane lane(roll);
    lane.resize(700, RollLane::laneHeight);
    lane.show();
    // The mouse events below go to a child widget by position, so the lane has to be shown and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    QWidget* area = lane.area();
    const int h = RollLane::laneHeight;

    // The velocity of the first note dragged up; the roll turns read-only before the release.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(2, h - 10));
    QTest::mouseMove(area, QPoint(2, 10));
    ASSERT_TRUE(roll.gesture().preview().has_value());
    // The roll changes in the middle of the drag. The release can no longer commit, yet it still
    // has to clear the preview and forget the picked note.
    roll.setEditable(false);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_EQ(roll.gesture().preview(), std::nullopt);
    EXPECT_TRUE(host.commits.empty());

    // The next drag picks its own note: the second, not the first of the drag before.
    roll.setEditable(true);
    // The second note stands at x = 40, one point away. If the drag before had left its note
    // behind, this click would change note 0 and its velocity would not stay 10.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(41, 4));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(41, 4));
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.notes()[0].velocity, 10);
    EXPECT_EQ(host.notes()[1].velocity, 127);

    // A controller lane's ramp the same way.
    roll.display().setLaneKind(ControllerKind::cc(1));
    // A drag across a controller lane draws values over time, here from quarter 0 to 120 / 40 = 3.
    // It has a preview of its own, so its clearing is checked separately.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(0, h - 10));
    QTest::mouseMove(area, QPoint(120, 10));
    ASSERT_TRUE(roll.gesture().lanePreview().has_value());
    roll.setEditable(false);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_EQ(roll.gesture().lanePreview(), std::nullopt);
    // Controller values are kept apart from the notes, so the host's events show whether anything
    // was written.
    EXPECT_TRUE(host.events.empty());
}

TEST_F(RollPanels, LaneButtonsStepThroughTheLanes) {
    host.songPart = true;
    RollLane lane(roll);
    // The lanes form a ring. Going back from the velocity lane, which is the empty kind, lands on
    // the last one, and one step forward returns to velocity.
    lane.previousButton()->click();
    EXPECT_EQ(roll.display().laneKind(), ControllerKind::channelPressure());
    EXPECT_EQ(lane.laneMenuButton()->text(), QStringLiteral("AT"));
    EXPECT_TRUE(roll.display().showLane());
    lane.nextButton()->click();
    EXPECT_EQ(roll.display().laneKind(), std::nullopt);
    EXPECT_EQ(RollLane::shortName(ControllerKind::cc(20)), QStringLiteral("CC20"));
    // The top of the range is reached 4 points below the lane's upper edge, and pitch bend has 14
    // bits, so 16383.
    EXPECT_EQ(RollLane::value(ControllerKind::pitchBend(), 4, 72), 16383);
    // A height of 100 is below a lane of 72 and is held at the lowest value. For velocity that is
    // 1, because MIDI reads a note-on with velocity 0 as a note-off.
    EXPECT_EQ(RollLane::value(std::nullopt, 100, 72), 1);
}

TEST_F(RollPanels, ItemTitlesFollowTheRoll) {
    roll.snap().setStep(0.5);
    EXPECT_EQ(RollMenuItems::quantizeTitle(roll), QStringLiteral("Quantize to 1/8  (Q)"));
    roll.snap().setStep(0.3);
    EXPECT_EQ(RollMenuItems::quantizeTitle(roll), QStringLiteral("Quantize to 1/16  (Q)"));
    host.settings = QuantizeSettings{};
    EXPECT_EQ(RollMenuItems::quantizeTitle(roll), QStringLiteral("Quantize to 1/16  (Q)"));
    // The host's quantize settings go before the snap step: the step is still 0.3 here, and the
    // title follows the 1/4 of the settings.
    host.settings->grid = QuantizeGrid::named("1/4");
    EXPECT_EQ(RollMenuItems::quantizeTitle(roll), QStringLiteral("Quantize to 1/4  (Q)"));

    EXPECT_EQ(RollMenuItems::scaleQuantizeTitle(roll), QStringLiteral("Scale Quantize"));
    EXPECT_EQ(RollMenuItems::songKeyTitle(roll), QStringLiteral("The Song's Key (not set)"));
    // Without a key or a chosen scale the title names none. The song's key fills in here, and a
    // scale chosen in the roll goes before the key.
    host.key = "A minor";
    EXPECT_EQ(RollMenuItems::scaleQuantizeTitle(roll), QStringLiteral("Scale Quantize to A Minor"));
    roll.snap().setChosenScale(Scale{PitchClass(2), Scale::Kind::dorian});
    EXPECT_EQ(RollMenuItems::scaleQuantizeTitle(roll),
              QStringLiteral("Scale Quantize to D Dorian"));
}

TEST_F(RollPanels, RandomVelocityCentresOnTheLowestSelectedNote) {
    struct Row {
        NoteSelection selection;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    // The range is the note's velocity plus and minus 8, held within 1 to 127. Note 2 has 5, so -3
    // to 13 becomes 1 to 13. For notes 1 and 2 the lower index counts, not the lower velocity: 120
    // gives 112 to 128, cut to 127. An empty selection or an index without a note gives 64 to 96.
    const Row rows[] = {
        {{2}, {1, 13}},
        {{1, 2}, {112, 127}},
        {{}, {64, 96}},
        {{9}, {64, 96}},
    };
    for (const Row& row : rows) {
        host.setSelection(row.selection);
        EXPECT_EQ(RollMenuItems::randomVelocityRange(roll, 8), row.expected);
    }
    host.setSelection({2});
    QMenu menu;
    RollMenuItems::fillVelocity(menu, roll);
    QMenu* random = item(menu, QStringLiteral("Random Velocity"))->menu();
    item(*random, QStringLiteral("Slight (±8)"))->trigger();
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].name, "Random Velocity");
    // The new velocity is random, so only its range can be checked. It is the 1 to 13 worked out
    // above for note 2.
    EXPECT_GE(host.notes()[2].velocity, 1);
    EXPECT_LE(host.notes()[2].velocity, 13);
}

TEST_F(RollPanels, TogglesPerformOnlyAChange) {
    QMenu menu;
    RollMenuItems::fillView(menu, roll);
    QAction* labels = item(menu, QStringLiteral("Note Labels (pitch and velocity)"));
    ASSERT_TRUE(labels);
    labels->trigger();
    EXPECT_TRUE(roll.display().noteLabels());
    // Changes the display directly, without going through the menu's action.
    roll.display().setNoteLabels(false);
    // The display is off already. An action that flipped the display, where it should pass on its
    // own state, would turn the labels back on here.
    labels->setChecked(false);  // the state it shows already
    EXPECT_FALSE(roll.display().noteLabels());

    QMenu timing;
    RollMenuItems::fillTiming(timing, roll);
    // No brush pattern has been set in this roll, so there is nothing to reset and the item is
    // greyed out.
    EXPECT_FALSE(
        item(timing, QStringLiteral("Reset Brush Pattern  (Meta+Shift+Backspace)"))->isEnabled());
}

TEST_F(RollPanels, TheContextMenuOffersNoteOrGridCommands) {
    QMenu empty;
    RollMenuItems::fillShortcut(empty, roll, false);
    // Nothing has been copied yet. The menu filled after the Copy below finds something to paste
    // and enables the item.
    EXPECT_FALSE(item(empty, QStringLiteral("Paste"))->isEnabled());
    EXPECT_EQ(empty.actions().back()->text(), QStringLiteral("Select"));

    // Index 0 is given neither first nor last, so taking either end of this list would define the
    // wrong note.
    host.setSelection({2, 0, 1});
    QMenu onNote;
    RollMenuItems::fillShortcut(onNote, roll, true);
    item(onNote, QStringLiteral("Define as Default Note"))->trigger();
    EXPECT_EQ(host.pencil, host.notes()[0]) << "the lowest selected index";
    EXPECT_EQ(roll.menus().toast(), "Pencil will add notes like this one");
    item(onNote, QStringLiteral("Copy"))->trigger();
    QMenu again;
    // A new menu is filled because the state of Paste is looked at again after copying.
    RollMenuItems::fillShortcut(again, roll, false);
    EXPECT_TRUE(item(again, QStringLiteral("Paste"))->isEnabled());
    // Offered with the mouse too, for desktops that keep Super (Control here) for themselves.
    for (QMenu* menu : {&onNote, &again}) {
        QAction* fine = item(*menu, QStringLiteral("Fine (next drag ignores the grid)"));
        ASSERT_TRUE(fine);
        fine->trigger();
        EXPECT_TRUE(roll.snap().fineNextDrag());
        // Cleared again so that the second menu's item has to set it by itself.
        roll.snap().setFineNextDrag(false);
    }
    // Following the playhead, a Super key command, is in the View menu too.
    QAction* view = item(again, QStringLiteral("View"));
    ASSERT_TRUE(view && view->menu());
    // The menu is never opened here, so the signal that opening would send is sent by hand before
    // its items are looked up.
    emit view->menu()->aboutToShow();
    QAction* follow = item(*view->menu(), QStringLiteral("Follow Playhead  (Meta+`)"));
    ASSERT_TRUE(follow);
    follow->trigger();
    EXPECT_TRUE(roll.audition().follow());
    // Shown as "Velocity & Pitch", its items built as it opens.
    QAction* velocity = item(onNote, QStringLiteral("Velocity && Pitch"));
    ASSERT_TRUE(velocity && velocity->menu());
    emit velocity->menu()->aboutToShow();
    EXPECT_TRUE(item(*velocity->menu(), QStringLiteral("Reverse Pitch")));
}

TEST_F(RollPanels, RepeatPlacesCopiesOnTheGridAfterTheSelection) {
    // The length of 0.3 is longer than one sixteenth step of 0.25. Copies are spaced by the length
    // rounded up to the grid, 0.5, so they neither overlap nor leave it.
    host.setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(0.3), 100)});
    host.setSelection({0});
    RollRepeatSheet sheet(roll);
    EXPECT_EQ(sheet.stepper()->text(), QStringLiteral("1 copy"));
    // The count starts at 1, and two clicks make 3 copies. With the original that is four notes,
    // at 0, 0.5, 1 and 1.5.
    sheet.stepper()->plus()->click();
    sheet.stepper()->plus()->click();
    EXPECT_EQ(sheet.stepper()->text(), QStringLiteral("3 copies"));
    sheet.repeatButton()->click();
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].name, "Repeat Note");
    std::vector<double> starts;
    for (const PartNote& note : host.notes())
        starts.push_back(note.start.value());
    EXPECT_EQ(starts, (std::vector<double>{0, 0.5, 1, 1.5}));

    // A second sheet starts at 1 again. The steps stop at 1 and at 64 without wrapping round.
    RollRepeatSheet bounds(roll);
    bounds.stepper()->minus()->click();
    EXPECT_EQ(bounds.copies(), 1);
    bounds.stepper()->setValue(64);
    bounds.stepper()->plus()->click();
    EXPECT_EQ(bounds.copies(), 64);
    // Cancelling with 64 copies set must add nothing to the one commit made before.
    bounds.cancelButton()->click();
    EXPECT_EQ(host.commits.size(), 1u);
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

// A roll editor over a list host, on its own, at a width.
class RollLayout : public ::testing::Test {
  protected:
    // Sizes the editor before showing it and then runs the events this causes, so the layout is
    // done when a test reads positions.
    RollEditor& show(int width) {
        editor.resize(width, 500);
        editor.show();
        QApplication::processEvents();
        return editor;
    }
    RollController& roll() { return *editor.roll(); }
    RollGrid& grid() { return *editor.body()->grid(); }

    MemoryDefaults defaults;
    ManualClock clock;
    // At the usual 13 points a row, pitch 40 lies (108 - 40) * 13 = 884 points down. That is below
    // a view 400 high, so a scroll to the notes must show in the viewport.
    std::shared_ptr<ListHost> host =
        std::make_shared<ListHost>(std::vector{PartNote(40, QuarterNotes(8), QuarterNotes(1), 100),
                                               PartNote(44, QuarterNotes(9), QuarterNotes(1), 100)},
                                   64);
    RollEditor editor{host, true, defaults, clock};
};

TEST_F(RollLayout, TheFirstScrollToTheNotesWaitsForARealWidth) {
    // The grid alone: the editor's header would keep the roll wider than this.
    RollController own(*host, defaults, clock, false);
    RollGrid alone(own, {});
    // At 80 points the view is too narrow to count as laid out. Scrolling now would use up the one
    // first scroll on a width that does not last.
    alone.resize(80, 400);
    alone.show();
    QApplication::processEvents();
    ASSERT_LT(own.zoom().viewport().width, 100);
    EXPECT_FALSE(alone.scrolledToStart());
    EXPECT_EQ(own.zoom().viewport().y, 0) << "not scrolled to the notes yet";

    // The resize alone has to bring on the scroll that was held back.
    alone.resize(900, 400);
    QApplication::processEvents();
    EXPECT_TRUE(alone.scrolledToStart());
    EXPECT_GT(own.zoom().viewport().y, 0) << "scrolled down to the low notes";
    EXPECT_EQ(own.zoom().scrollRequest(), std::nullopt);

    // A request is carried out and consumed, so the same point can be asked for again.
    for (int round = 0; round < 2; ++round) {
        // The grid answers the request within this call, as no events are run before the checks.
        own.zoom().setScrollRequest(RollPoint{120, 40});
        EXPECT_EQ(own.zoom().scrollRequest(), std::nullopt);
        EXPECT_EQ(own.zoom().viewport().x, 120);
        EXPECT_EQ(own.zoom().viewport().y, 40);
        // Moves away again, so that the second round has to scroll to the point and does not find
        // itself there already.
        own.zoom().setScrollRequest(RollPoint{0, 0});
    }
}

TEST_F(RollLayout, TheHelpTagAndToolMenuSitWhereTheControllerSays) {
    show(900);
    // With the view at the origin, positions in the content and in the view are the same.
    roll().zoom().setScrollRequest(RollPoint{0, 0});
    roll().gesture().setHelpTag(RollGesture::HelpTag{"Pencil", {100, 200}});
    // The tag is placed 14 to the right of the point and 30 above it, so the pointer does not
    // cover it.
    EXPECT_EQ(grid().helpTag()->pos(), QPoint(114, 170));
    EXPECT_FALSE(grid().helpTag()->isHidden());
    const RollRect v = roll().zoom().viewport();
    roll().menus().setToolMenuAt(RollPoint{v.right() - 50, 10});
    ASSERT_TRUE(grid().toolMenu());
    // Opened 50 points from the right edge, the menu would run out of view. It is moved left until
    // it starts 200 points from that edge.
    EXPECT_EQ(grid().toolMenu()->x(), int(v.right() - 200));
    EXPECT_TRUE(grid().emptyHint()->isHidden()) << "the part has notes";
}

// A song part's header, with every control it has, over 10,000 notes one after another,
// all selected.
class RollHeaderWidths : public ::testing::Test {
  protected:
    // Builds the host complete, with its song part flag and selection, before the editor is made
    // from it. The 10,000 notes of a quarter of a quarter fill 10,000 * 0.25 = 2500 quarters, the
    // length given to the host.
    static std::shared_ptr<ListHost> manyNotes() {
        std::vector<PartNote> notes;
        for (int i = 0; i < 10000; ++i)
            notes.push_back(PartNote(48 + i % 24, QuarterNotes(i * 0.25), QuarterNotes(0.25), 90));
        auto made = std::make_shared<ListHost>(std::move(notes), 2500);
        made->songPart = true;
        made->setSelection(NoteSelection::selectAll(made->notes()));
        return made;
    }

    MemoryDefaults defaults;
    ManualClock clock;
    std::shared_ptr<ListHost> host = manyNotes();
    // The page the editor is placed in, at the width the page has.
    QWidget page;
    // Declared after the page so that it is destroyed first and leaves its parent. The page
    // deletes the children it still has, and this one is a member that must not be deleted.
    RollEditor editor{host, true, defaults, clock};
};

TEST_F(RollHeaderWidths, TheSummaryOfTenThousandSelectedNotesIsShownWhole) {
    editor.setParent(&page);
    page.resize(1400, 500);
    page.show();
    RollHeader& header = *editor.body()->header();
    RollSummaryLabel& summary = *header.summary();
    ASSERT_EQ(summary.text(), QStringLiteral("10000 notes selected"));
    for (const int width : {1300, 900, 700}) {
        SCOPED_TRACE(width);
        editor.setGeometry(0, 0, width, 500);
        QApplication::processEvents();
        // Layout work done in the first pass can post more of it, so a second pass runs before
        // widths are read.
        QApplication::processEvents();
        // A label narrower than its text would have to cut it, so the text's own width is the
        // least it may have.
        EXPECT_GE(summary.width(), summary.fontMetrics().horizontalAdvance(summary.text()));
        // Every control of the header stays whole inside it.
        for (QWidget* shown : header.findChildren<QWidget*>()) {
            // Hidden controls have no valid place in the layout, and menus are windows of their
            // own that may lie outside the header.
            if (!shown->isVisible() || shown->isWindow()) continue;
            const QRect at(shown->mapTo(&header, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(header.rect().contains(at))
                << shown->metaObject()->className() << " " << shown->objectName().toStdString()
                << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                << " in " << header.width() << "x" << header.height();
        }
        // A larger minimum would push the editor wider than the page allows.
        EXPECT_LE(header.minimumSizeHint().width(), width);
    }
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

// The ruler and overview on their own, over a 16-quarter part at 40 points a quarter.
class RollEdgesInput : public ::testing::Test {
  protected:
    // The part is 16 * 40 = 640 points wide, the full width of the ruler. The viewport shows half
    // of it, and the overview draws it at a quarter of its size.
    void SetUp() override {
        roll.zoom().setQuarterWidth(40);
        roll.zoom().setViewport(RollRect{0, 0, 320, 300});
        ruler.resize(640, RollRuler::rulerHeight);
        overview.resize(160, RollOverview::stripHeight);
    }
    // The height decides what a click means: 20 is below the cycle bar and 5 is on it.
    void clickRuler(double quarter, double y = 20) {
        QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPointF(quarter * 40, y).toPoint());
    }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)}, 16};
    RollController roll{host, defaults, clock, false};
    RollRuler ruler{roll};
    RollOverview overview{roll};
};

TEST_F(RollEdgesInput, TheRulerSetsTheCursorAndTheCycle) {
    clickRuler(2.3);
    EXPECT_DOUBLE_EQ(host.cursor().value(), 2.25) << "snapped to the sixteenth";
    roll.snap().setSnapOn(false);
    clickRuler(2.3);
    // The click is rounded to a whole point, and one point is 1 / 40 = 0.025 quarters, hence the
    // tolerance.
    EXPECT_NEAR(host.cursor().value(), 2.3, 0.03) << "with snap off, where it was clicked";

    // The drag runs from 44 / 40 = 1.1 to 130 / 40 = 3.25 quarters. The cycle grows outwards to
    // whole quarters, 1 to 4, even though snap is off by now.
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(44, 20));
    QTest::mouseMove(&ruler, QPoint(100, 20));
    QTest::mouseMove(&ruler, QPoint(130, 20));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(130, 20));
    ASSERT_TRUE(roll.snap().cycle());
    EXPECT_EQ(*roll.snap().cycle(), (RollSnap::CycleRange{1, 4}));

    // Quarter 2.5 is inside the cycle for both clicks, so only the height tells them apart.
    clickRuler(2.5, 20);
    EXPECT_TRUE(roll.snap().cycle()) << "a click below the cycle bar keeps it";
    clickRuler(2.5, 5);
    EXPECT_FALSE(roll.snap().cycle()) << "a click on the cycle bar removes it";
}

TEST_F(RollEdgesInput, TheOverviewBoxScrollsWithinTheContent) {
    // 640 points of content in a strip of 160: the box is 80 wide at 0.
    QTest::mousePress(&overview, Qt::LeftButton, {}, QPoint(40, 9));
    // Far beyond the strip's end at 160. The left edge is held at 640 - 320 = 320, where the view
    // shows the last of the content.
    QTest::mouseMove(&overview, QPoint(400, 9));
    QTest::mouseRelease(&overview, Qt::LeftButton, {}, QPoint(400, 9));
    ASSERT_TRUE(roll.zoom().scrollRequest());
    EXPECT_EQ(roll.zoom().scrollRequest()->x, 320) << "the last left edge there is";

    // No grid is here to carry out and clear the request, so the old one would otherwise pass for
    // the answer to the next click.
    roll.zoom().setScrollRequest(std::nullopt);
    QTest::mouseClick(&overview, Qt::LeftButton, {}, QPoint(100, 9));
    ASSERT_TRUE(roll.zoom().scrollRequest());
    // The view has not moved, so the box still covers 0 to 80 and 100 is beside it. One point of
    // the strip is 4 of content: 100 * 4 = 400, less half the view, 160, is 240.
    EXPECT_EQ(roll.zoom().scrollRequest()->x, 240) << "a click beside the box centres it there";
}

TEST_F(RollEdgesInput, AHeldKeyActsOnce) {
    auto shared = std::make_shared<ListHost>(
        std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)});
    RollEditor editor(shared, true, defaults, clock);
    editor.show();
    QApplication::processEvents();
    RollBody& body = *editor.body();
    // The last argument marks this as an auto-repeat, as sent while a key is held. Acting on it
    // would switch the lane on and off for as long as the key is down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QApplication::sendEvent(&body, &repeat);
    EXPECT_FALSE(editor.roll()->display().showLane());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&body, &press);
    EXPECT_TRUE(editor.roll()->display().showLane());
    EXPECT_TRUE(press.isAccepted());

    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&body, &up);
    // A key event starts out accepted, so a false here means that it was expressly let go for
    // others to use.
    EXPECT_FALSE(up.isAccepted()) << "plain Up goes on";
    // Qt sends this before it looks for a matching shortcut. Accepting it makes the key arrive as
    // an ordinary press instead of triggering a menu item.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&body, &override);
    EXPECT_TRUE(override.isAccepted()) << "the roll keeps Backspace from the menus";
}

}  // namespace
}  // namespace cadrillo
