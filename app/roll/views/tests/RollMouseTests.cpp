/*
 * Drives the roll's mouse handling along two paths and reads the outcome from one controller and
 * its list host. Left presses are sent as Qt events to the grid, where the input object follows
 * them from press to release. Wheel, middle and side button events are mostly built by hand and
 * given to the monitor's handle(), whose result says whether it took the event. A few Qt events
 * sent to the window itself check that the installed monitor sees them there. The monitor needs
 * its frames and an exposed window before it is installed. Pointer shapes are checked at the end
 * without any window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollMouseInput.h"
#include "app/roll/views/RollMouseMonitor.h"
#include "app/roll/views/RollPointerShape.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;
using Event = RollMouseMonitor::Event;

// A window with a keyboard column and the note grid beside it, as the roll lays them out:
// the grid at (46, 48) in the window, all of it in view. Rows run from 108 down, 13
// points each; a quarter is 36 points.
class RollMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        // The grid ends at 646 across and 1248 down, so a strip of window is left beside and above
        // it for events that must miss the roll.
        window.resize(700, 1300);
        grid = new QWidget(&window);
        grid->setGeometry(46, 48, 600, 1200);
        roll = std::make_unique<RollController>(host, defaults, clock, false);
        input = std::make_unique<RollMouseInput>(*roll, *grid);
        monitor = std::make_unique<RollMouseMonitor>(defaults);
        roll->zoom().setViewport(RollRect{0, 0, 600, 1200});
        // Both frames are in window coordinates, unlike the viewport, and they meet at x = 46.
        monitor->gridFrame = QRectF(46, 48, 600, 1200);
        monitor->keyboardFrame = QRectF(0, 48, 46, 1200);
        window.show();
        // The native window handle exists only once the window is shown, and event() puts it into
        // the events it makes. A failed assertion here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        monitor->install(*roll, *grid);
    }
    // Both objects were built on the roll and the grid, so they go while those still exist.
    void TearDown() override {
        monitor.reset();
        input.reset();
    }

    // In the grid (its coordinates are the content's), the middle of the pitch's row.
    static QPoint at(double quarter, int pitch) {
        // For example at(1.5, 64) is x = 54 and y = 44 * 13 + 6.5 = 578.5, rounded to 579, inside
        // the row from 572 to 585.
        return QPointF(quarter * 36, (108 - pitch) * 13 + 6.5).toPoint();
    }
    // The same point in the window.
    static QPointF inWindow(double quarter, int pitch) {
        return at(quarter, pitch) + QPointF(46, 48);
    }

    // Makes an event of the test's own window. A test that needs another window or a blocked event
    // changes the copy it gets.
    Event event(Event::Type type, QPointF location, int button = 0, QPointF delta = {},
                bool precise = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return Event{type,     window.windowHandle(), false, location, button, delta, precise,
                     modifiers};
    }

    MemoryDefaults defaults;
    ManualClock clock;
    // The selections in the tests are indices into this list. Index 1, pitch 64 over quarters 1 to
    // 2, is the note that at(1.5, 64) hits.
    ListHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                   PartNote(64, QuarterNotes(1), QuarterNotes(1), 90),
                   PartNote(67, QuarterNotes(2), QuarterNotes(2), 80)}};
    QWidget window;
    // Owned by the window as its child, so it is never deleted here.
    QWidget* grid = nullptr;
    // Declared after the host, defaults and clock it was built on, so it is destroyed before them.
    std::unique_ptr<RollController> roll;
    std::unique_ptr<RollMouseInput> input;
    std::unique_ptr<RollMouseMonitor> monitor;
};

TEST_F(RollMouse, ADragStartsAtTwoPoints) {
    // Empty grid, since the last note ends at quarter 4, so a drag from here draws a marquee
    // instead of moving a note.
    const QPoint start = at(8, 80);
    QTest::mousePress(grid, Qt::LeftButton, {}, start);
    QTest::mouseMove(grid, start + QPoint(1, 1));  // 1.4 points
    EXPECT_EQ(roll->gesture().marquee(), std::nullopt) << "no drag yet";
    // Exactly 2 points from the press, though only 1.4 from the move before. The distance counts
    // from the press, and 2 itself is enough.
    QTest::mouseMove(grid, start + QPoint(2, 0));
    EXPECT_TRUE(roll->gesture().marquee().has_value());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, start + QPoint(2, 0));
    EXPECT_FALSE(input->down());

    // One point of travel on a note stays below the threshold, so the release selects the note and
    // edits nothing.
    QTest::mousePress(grid, Qt::LeftButton, {}, at(1.5, 64));
    QTest::mouseMove(grid, at(1.5, 64) + QPoint(0, 1));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at(1.5, 64) + QPoint(0, 1));
    EXPECT_EQ(host.selection(), NoteSelection{1});
    EXPECT_TRUE(host.commits.empty()) << "a click";

    // Two quarters are 72 points, well past the threshold. The release makes one commit for the
    // whole move.
    QTest::mousePress(grid, Qt::LeftButton, {}, at(1.5, 64));
    QTest::mouseMove(grid, at(3.5, 64));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at(3.5, 64));
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].name, "Move Note");
}

TEST_F(RollMouse, APressTakenOverByAPopupCancelsOnce) {
    QSignalSpy gesture(roll.get(), &RollController::gestureChanged);
    QTest::mousePress(grid, Qt::LeftButton, {}, at(1.5, 64));
    QTest::mouseMove(grid, at(3.5, 64));
    // The drag must be running before the popup opens, or the checks after it would prove nothing.
    ASSERT_TRUE(roll->gesture().preview().has_value());
    QMenu menu;
    menu.addAction("Something");
    menu.popup(grid->mapToGlobal(at(3.5, 64)));
    // Lets the popup take effect, so that the grid has lost its press before the state is read.
    QApplication::processEvents();
    EXPECT_FALSE(input->down());
    EXPECT_EQ(roll->gesture().interaction(), std::nullopt);
    EXPECT_EQ(roll->gesture().preview(), std::nullopt);
    menu.close();
    // A late release must find no press to finish, otherwise the move to quarter 3.5 would be
    // committed after all.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at(3.5, 64));
    EXPECT_TRUE(host.commits.empty()) << "no release reached the roll";

    // A hidden grid ends its press the same way.
    QTest::mousePress(grid, Qt::LeftButton, {}, at(1.5, 64));
    grid->hide();
    EXPECT_FALSE(input->down());
    EXPECT_EQ(roll->gesture().interaction(), std::nullopt);
}

TEST_F(RollMouse, ARightClickSelectsTheNoteUnderIt) {
    QSignalSpy menus(input.get(), &RollMouseInput::shortcutMenuRequested);
    // Leaves out note 1, the one about to be clicked.
    host.setSelection({0, 2});
    // As the platform delivers it: to the window first.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, inWindow(1.5, 64).toPoint());
    EXPECT_EQ(host.selection(), NoteSelection{1}) << "an unselected note alone";
    QContextMenuEvent onNote(QContextMenuEvent::Mouse, at(1.5, 64), grid->mapToGlobal(at(1.5, 64)));
    QApplication::sendEvent(grid, &onNote);
    ASSERT_FALSE(menus.isEmpty());
    // The signal's second argument tells whether the menu was asked for on a note.
    EXPECT_TRUE(menus.last().at(1).toBool());

    host.setSelection({0, 1});
    // The monitor only adjusts the selection and returns false, so the press still goes on to the
    // widgets.
    EXPECT_FALSE(monitor->handle(event(Event::Type::rightDown, inWindow(1.5, 64), 1)));
    EXPECT_EQ(host.selection(), (NoteSelection{0, 1})) << "a selected note keeps the rest";

    // Quarter 9 lies beyond the last note. A right press there leaves the selection as it was.
    EXPECT_FALSE(monitor->handle(event(Event::Type::rightDown, inWindow(9, 90), 1)));
    roll->gesture().setHover(RollPoint{at(9, 90).toPointF().x(), at(9, 90).toPointF().y()});
    EXPECT_EQ(host.selection(), (NoteSelection{0, 1}));
    EXPECT_FALSE(input->onNote()) << "empty grid";
}

TEST_F(RollMouse, TheWheelZoomsByLinesOrByPrecisePoints) {
    // One line step multiplies or divides the size by 1.18 whatever its amount, so 120 and 3 both
    // give 42.48. Precise points scale smoothly instead: 10 points give a factor of exp(0.1),
    // about 1.105, so 39.79.
    const struct {
        QPointF delta;
        bool precise;
        Qt::KeyboardModifiers held;
        double width;   // quarter width after, from 36
        double height;  // row height after, from 13
    } cases[] = {
        {{0, 120}, false, Qt::ControlModifier, 36 * 1.18, 13},
        {{0, 3}, false, Qt::ControlModifier, 36 * 1.18, 13},  // any size of line step
        {{0, -1}, false, Qt::ControlModifier, 36 / 1.18, 13},
        {{0, 10}, true, Qt::ControlModifier, 36 * std::exp(0.1), 13},
        {{1, 0}, false, Qt::AltModifier, 36, 13 * 1.18},  // Qt turns Alt+wheel sideways
        {{0, 1}, false, Qt::NoModifier, 36, 13},          // the grid scrolls itself
    };
    for (const auto& c : cases) {
        // Each case starts from the same sizes, otherwise the zooms would multiply up from case to
        // case.
        roll->zoom().setQuarterWidth(36);
        roll->zoom().setRowHeight(13);
        const bool consumed = monitor->handle(
            event(Event::Type::wheel, inWindow(2, 70), 0, c.delta, c.precise, c.held));
        // An event without a modifier must be passed on, or the grid could not scroll itself.
        EXPECT_EQ(consumed, c.held != Qt::NoModifier);
        EXPECT_NEAR(roll->zoom().quarterWidth(), c.width, 1e-9) << c.delta.y() << c.precise;
        EXPECT_NEAR(roll->zoom().rowHeight(), c.height, 1e-9) << c.delta.x();
    }

    // Over the keyboard a plain wheel scrolls the rows.
    roll->zoom().setViewport(RollRect{0, 200, 600, 600});
    // The point (10, 100) is in the keyboard frame. Two line steps up are two rows of 13, so the
    // top goes from 200 to 174.
    EXPECT_TRUE(monitor->handle(event(Event::Type::wheel, QPointF(10, 100), 0, {0, 2})));
    EXPECT_EQ(roll->zoom().scrollRequest(), (RollPoint{0, 200 - 2 * 13.0}));

    // A real wheel event reaches the monitor at the window.
    roll->zoom().setQuarterWidth(36);
    // The pixel delta is empty and the angle delta is 120, so it counts as one line step and gives
    // the same 42.48 as the first case.
    QWheelEvent wheel(inWindow(2, 70), grid->mapToGlobal(at(2, 70)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.windowHandle(), &wheel);
    EXPECT_NEAR(roll->zoom().quarterWidth(), 36 * 1.18, 1e-9);
}

TEST_F(RollMouse, ASideButtonTurnsTheWheelOrClicks) {
    // Commits the notes unchanged, only to leave a step that the back button's click can undo.
    host.commitEdit(NoteEdit{host.notes(), {}, 0}, "Earlier");
    const QPointF p = inWindow(2, 70);
    // The press is taken but does nothing yet. What it means is settled by whether a wheel turn
    // comes before the release.
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherDown, p, 3)));
    EXPECT_TRUE(monitor->handle(event(Event::Type::wheel, p, 0, {0, 1})));
    EXPECT_NEAR(roll->zoom().quarterWidth(), 36 * 1.18, 1e-9) << "the back button zooms time";
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherUp, p, 3)));
    EXPECT_TRUE(host.undone.empty()) << "turned: no click";

    EXPECT_TRUE(monitor->handle(event(Event::Type::otherDown, p, 3)));
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherUp, p, 3)));
    EXPECT_EQ(host.undone, std::vector<std::string>{"Earlier"});

    // Set after the monitor was built, so the choice must be read when the button is used.
    defaults.setData(SideButtons::forwardClickKey, "toolMenu");
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherDown, p, 4)));
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherUp, p, 4)));
    // The menu's place is in grid coordinates: (118, 549) in the window less the grid's corner
    // (46, 48) is (72, 501).
    EXPECT_EQ(roll->menus().toolMenuAt(),
              (RollPoint{at(2, 70).toPointF().x(), at(2, 70).toPointF().y()}));

    // Outside the roll both halves pass.
    EXPECT_FALSE(monitor->handle(event(Event::Type::otherDown, QPointF(680, 10), 3)));
    EXPECT_FALSE(monitor->handle(event(Event::Type::otherUp, QPointF(680, 10), 3)));
}

TEST_F(RollMouse, TheMiddleButtonPans) {
    roll->zoom().setViewport(RollRect{100, 100, 300, 600});
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherDown, inWindow(2, 70), 2)));
    EXPECT_TRUE(monitor->panning());
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherDragged, inWindow(2, 70), 2, {10, 5})));
    // The delta is taken from the viewport's corner, 100 - 10 and 100 - 5, so the content follows
    // the pointer.
    EXPECT_EQ(roll->zoom().scrollRequest(), (RollPoint{90, 95}));
    // The release lies outside the grid and must still end the pan, otherwise the later drag would
    // go on scrolling.
    EXPECT_TRUE(monitor->handle(event(Event::Type::otherUp, QPointF(690, 5), 2)));
    EXPECT_FALSE(monitor->panning());
    EXPECT_FALSE(monitor->handle(event(Event::Type::otherDragged, inWindow(2, 70), 2, {10, 5})));
}

TEST_F(RollMouse, OtherWindowsAndModalDialogsPass) {
    QWidget other;
    other.resize(700, 400);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Place, delta and modifier would zoom in the roll's own window, so only the window can make
    // the monitor pass it.
    Event elsewhere =
        event(Event::Type::wheel, inWindow(2, 70), 0, {0, 1}, false, Qt::ControlModifier);
    elsewhere.window = other.windowHandle();
    EXPECT_FALSE(monitor->handle(elsewhere));
    QWheelEvent wheel(inWindow(2, 70), other.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(other.windowHandle(), &wheel);
    EXPECT_EQ(roll->zoom().quarterWidth(), 36);

    Event blocked =
        event(Event::Type::wheel, inWindow(2, 70), 0, {0, 1}, false, Qt::ControlModifier);
    // The window is the right one again, so this flag alone decides.
    blocked.blocked = true;
    EXPECT_FALSE(monitor->handle(blocked));

    monitor->remove();
    // The same wheel event now goes to the roll's own window, where an installed monitor would
    // zoom to 42.48.
    QApplication::sendEvent(window.windowHandle(), &wheel);
    EXPECT_EQ(roll->zoom().quarterWidth(), 36) << "removed while the roll is not shown";
}

TEST(RollPointerShapes, FollowTheToolTheZoneAndTheGesture) {
    using Shape = RollPointerShape::Shape;
    using Zone = RollMetrics::Zone;
    const std::optional<Zone> none;
    // A running gesture closes the hand over a note's body, but the resize shape at its edges
    // stays as it is.
    const struct {
        RollTool tool;
        std::optional<Zone> zone;
        bool running;
        Shape shape;
    } cases[] = {
        {RollTool::pointer, Zone::body, false, Shape::openHand},
        {RollTool::pointer, Zone::body, true, Shape::closedHand},
        {RollTool::pointer, Zone::start, false, Shape::columnResize},
        {RollTool::pointer, Zone::end, true, Shape::columnResize},
        {RollTool::pointer, none, false, Shape::rectangleSelection},
        {RollTool::pencil, Zone::body, true, Shape::closedHand},
        {RollTool::pencil, Zone::end, false, Shape::columnResize},
        {RollTool::pencil, none, false, Shape::symbolAtBottomLeft},
        {RollTool::eraser, Zone::body, false, Shape::symbolAtCentre},
        {RollTool::solo, none, true, Shape::symbolAtCentre},
        {RollTool::finger, Zone::body, false, Shape::columnResize},
        {RollTool::finger, none, false, Shape::systemDefault},
        {RollTool::zoom, Zone::start, false, Shape::zoomIn},
        {RollTool::zoom, none, false, Shape::zoomIn},
        {RollTool::quantize, Zone::body, false, Shape::systemDefault},
        {RollTool::velocity, none, true, Shape::systemDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RollPointerShape::shape(c.tool, c.zone, c.running), c.shape)
            << RollTools::facts(c.tool).title;

    const QCursor pencil = RollPointerShape::cursor(Shape::symbolAtBottomLeft, RollTool::pencil);
    ASSERT_FALSE(pencil.pixmap().isNull());
    EXPECT_EQ(pencil.hotSpot().x(), 0);
    // The hot spot sits at the symbol's lower left, where a pencil's tip is, while the eraser acts
    // at its middle.
    EXPECT_EQ(pencil.hotSpot().y(), 17);
    const QCursor eraser = RollPointerShape::cursor(Shape::symbolAtCentre, RollTool::eraser);
    EXPECT_EQ(eraser.hotSpot(), QPoint(9, 9));

    // Every tool's symbol as its cursor draws it, side by side on the roll's dark grid.
    QImage sheet(12 * 40, 40, QImage::Format_ARGB32);
    sheet.fill(QColor(30, 30, 30));
    QPainter painter(&sheet);
    for (const auto& [tool, name] : EnumNames<RollTool>::cases) {
        const QCursor cursor = RollPointerShape::cursor(Shape::symbolAtCentre, tool);
        ASSERT_FALSE(cursor.pixmap().isNull()) << name;
        // The tool's enum value picks its cell, so the values must stay within 0 to 11. A
        // thirteenth tool would be drawn at x = 491, outside the 480 wide sheet.
        painter.drawPixmap(static_cast<int>(tool) * 40 + 11, 11, cursor.pixmap());
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString folder = QStringLiteral(CADRILLO_BINARY_DIR "/pictures");
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + "/tool-cursors.png"));

    // The first tool is the one in effect by itself and the second replaces it while Control is
    // held. Meta with Alt gives zoom whatever the two are, and Meta alone changes nothing.
    EXPECT_EQ(RollPointerShape::toolInEffect(RollTool::pointer, RollTool::pencil,
                                             Qt::MetaModifier | Qt::AltModifier),
              RollTool::zoom);
    EXPECT_EQ(
        RollPointerShape::toolInEffect(RollTool::pointer, RollTool::pencil, Qt::ControlModifier),
        RollTool::pencil);
    EXPECT_EQ(RollPointerShape::toolInEffect(RollTool::pointer, RollTool::pencil, Qt::MetaModifier),
              RollTool::pointer);
}

}  // namespace
}  // namespace cadrillo
