// The piano roll in the main window over a song's part: each gesture and key reaches the
// part's MIDI file, read back by mido.

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "app/roll/views/RollEdges.h"
#include "app/roll/views/RollHeader.h"
#include "app/roll/views/tests/RollWindowFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using PianoRollWindow = RollWindowTest;

QWidget* focused() {
    return QApplication::focusWidget();
}

bool has(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST_F(PianoRollWindow, GesturesAndKeysEditThePartsFile) {
    open();
    ASSERT_TRUE(view->host());
    ASSERT_EQ(file(), (std::vector<std::string>{"960", line(60, 0, 1, 100), line(64, 1, 1, 90),
                                                line(67, 2, 2, 80)}));

    // A pencil click: the row's pitch, snapped to the sixteenth, at the pencil's velocity.
    roll().setTool(RollTool::pencil);
    click(at(4.05, 72));
    EXPECT_TRUE(has(file(), line(72, 4, 0.25, 80))) << "a new C5 at quarter 4";
    picture(body().window(), "roll-pencil-note");

    // A body drag up a row and right a beat moves E4 to F4 a beat later.
    roll().setTool(RollTool::pointer);
    drag(at(1.5, 64), at(2.5, 65));
    auto now = file();
    EXPECT_TRUE(has(now, line(65, 2, 1, 90)));
    EXPECT_FALSE(has(now, line(64, 1, 1, 90)));

    // The end edge of G4 (quarters 2 to 4) dragged to 4.6 lengthens it to the line at 4.5.
    const RollMetrics m = roll().metrics();
    const QPoint end = QPointF(m.x(4) - 1, m.y(67) + m.rowHeight / 2).toPoint();
    drag(end, QPointF(m.x(4.6), m.y(67) + m.rowHeight / 2).toPoint());
    EXPECT_TRUE(has(file(), line(67, 2, 2.5, 80)));

    // Backspace deletes the selected note.
    click(at(0.5, 60));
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
    parts->applyEdit({PartNote(60, 8 + 30.0 / 960, 1, 100)}, {0}, "Play", part(), song());
    open();
    body().setFocus();
    QTest::keyClick(focused(), Qt::Key_Q);
    pump();
    EXPECT_EQ(file(), (std::vector<std::string>{"960", line(60, 8, 1, 100)}));
}

TEST_F(PianoRollWindow, AKeyboardDragSelectsThePitchesBetween) {
    parts->applyEdit({PartNote(59, 0, 1, 100), PartNote(60, 1, 1, 100), PartNote(62, 2, 1, 100),
                      PartNote(64, 3, 1, 100), PartNote(65, 4, 1, 100)},
                     {}, "Play", part(), song());
    open();
    RollKeyboard& keys = *body().keyboard();
    const RollMetrics m = roll().metrics();
    const double top = roll().viewport().y;
    const auto key = [&](int pitch) {
        return QPointF(10, m.y(pitch) + m.rowHeight / 2 - top).toPoint();
    };
    QTest::mousePress(&keys, Qt::LeftButton, {}, key(64));
    QTest::mouseMove(&keys, key(62));
    QTest::mouseMove(&keys, key(60));
    EXPECT_EQ(keys.heldPitch(), 60);
    QTest::mouseRelease(&keys, Qt::LeftButton, {}, key(60));
    EXPECT_EQ(roll().host().selection(), (NoteSelection{1, 2, 3}));
    EXPECT_FALSE(keys.heldPitch());
}

TEST_F(PianoRollWindow, AReadOnlyRollTakesNoFocusAndNoKeys) {
    open(false);
    click(at(0.5, 60));
    EXPECT_FALSE(body().hasFocus());
    QTest::keyClick(&body(), Qt::Key_A);
    EXPECT_FALSE(roll().showLane()) << "a key the map takes, not handled";
    EXPECT_EQ(body().focusPolicy(), Qt::NoFocus);
    view->setEditable(true);
    EXPECT_EQ(body().focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&body(), Qt::Key_A);
    EXPECT_TRUE(roll().showLane());
}

}  // namespace
}  // namespace cadrillo
