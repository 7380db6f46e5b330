// The roll's canvas repaints only what a change touches: on a roll shown on the offscreen
// screen, what the screen shows after each kind of change equals the whole grid painted
// again, and a change repaints only the part of the grid it touches.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "app/base/ManualClock.h"
#include "app/kit/PageAccent.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollCanvas.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/roll/views/RollPlayhead.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::AnnouncingHost;

// Four notes a bar over eight bars, rising and falling, two of them overlapping.
std::vector<PartNote> song() {
    std::vector<PartNote> notes;
    // Note i starts on quarter i. The pitch steps by 5 and wraps at 14, giving 60, 65, 70, 61, 66
    // and so on up to 73. Every third note, from the first, lasts 1.5 quarters and reaches half a
    // quarter into the next. Velocities climb from 40 to 102, which matters once colours go by
    // velocity.
    for (int i = 0; i < 32; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(60 + (i * 5) % 14), QuarterNotes(i),
                           QuarterNotes(i % 3 == 0 ? 1.5 : 0.75),
                           static_cast<std::uint8_t>(40 + i * 2));
    return notes;
}

// Collects the regions the canvas is asked to paint.
class PaintedRegions : public QObject {
  public:
    QRegion region;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the canvas; true would swallow it and nothing would be
        // painted.
        return false;
    }
};

// A real editor on screen over a list of notes, with zoom and scroll pinned so that positions and
// areas can be worked out in points. The editor is the last member, so it is destroyed first,
// while the host, defaults and clock it was built with still exist.
class RollCanvasRepaint : public ::testing::Test {
  protected:
    void SetUp() override {
        editor.resize(900, 560);
        editor.show();
        pump();
        roll().zoom().setQuarterWidth(40);
        roll().zoom().setRowHeight(14);
        grid().horizontalScrollBar()->setValue(0);
        grid().verticalScrollBar()->setValue(int(roll().zoom().metrics().y(80)));
        pump();
    }

    void pump() {
        // Handling one posted event can post another, as a layout that asks for a repaint does.
        // Several rounds let such chains settle, and a fixed number ends even if something keeps
        // posting.
        for (int round = 0; round < 3; ++round) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    RollController& roll() const { return *editor.roll(); }
    RollGrid& grid() const { return *editor.body()->grid(); }
    RollCanvas& canvas() const { return *grid().canvas(); }
    // The middle of a note, in the grid's content.
    QPoint middleOf(std::size_t index) const {
        const RollRect r = roll().zoom().metrics().noteRect(host->notes()[index]);
        return QPointF(r.x + r.width / 2, r.y + r.height / 2).toPoint();
    }

    // What the screen shows of the canvas, in the screen's format.
    QImage onScreen() const {
        const QWidget& view = canvas();
        const QPoint at = view.mapTo(view.window(), QPoint());
        // Grabbing from the screen reads the pixels already there. QWidget::grab would make the
        // canvas paint itself, and a part it had failed to repaint would go unseen.
        return view.screen()
            ->grabWindow(view.window()->winId(), at.x(), at.y(), view.width(), view.height())
            .toImage();
    }
    // The whole canvas painted again.
    QImage fresh() {
        canvas().update();
        pump();
        return onScreen();
    }

    // Empty when the pictures are the same, else how they differ.
    static std::string difference(const QImage& kept, const QImage& fresh) {
        if (kept.size() != fresh.size()) return "sizes differ";
        long long count = 0;
        QPoint first;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x)
                if (kept.pixel(x, y) != fresh.pixel(x, y) && count++ == 0) first = {x, y};
        if (count == 0) return {};
        return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) +
               ", " + std::to_string(first.y());
    }

    testsupport::MemoryDefaults defaults;
    ManualClock clock;
    std::shared_ptr<AnnouncingHost> host = std::make_shared<AnnouncingHost>(song(), 32);
    RollEditor editor{host, true, defaults, clock};
};

// The changes run one after another on the same roll, so each starts from what the earlier ones
// left, and the order of the table matters.
TEST_F(RollCanvasRepaint, TheScreenShowsTheGridDrawnAfreshAfterEveryChange) {
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"first shown", [] {}},
        {"a note selected", [this] { host->setSelection({3}); }},
        {"more selected, one dropped",
         [this] {
             host->setSelection({4, 5, 9});
         }},
        {"the selection transposed", [this] { roll().perform(RollCommand::transpose(2)); }},
        {"a note added",
         [this] {
             auto notes = host->notes();
             // Position 6 is between the notes at quarters 5 and 6, so the list stays in order of
             // start. The new note lasts until 7.5 and runs over its neighbours in time.
             notes.insert(notes.begin() + 6, PartNote(72, QuarterNotes(5.5), QuarterNotes(2), 90));
             host->setNotes(notes);
         }},
        {"a note removed",
         [this] {
             auto notes = host->notes();
             notes.erase(notes.begin() + 2);
             host->setNotes(notes);
         }},
        {"a note dragged, still held",
         [this] {
             // The button stays down when this entry ends, so the pictures are compared in
             // mid-drag; the next entry has to release it.
             const QPoint from = middleOf(7);
             QTest::mousePress(grid().content(), Qt::LeftButton, {}, from);
             QTest::mouseMove(grid().content(), from + QPoint(20, -30));
             QTest::mouseMove(grid().content(), from + QPoint(45, -60));
         }},
        {"the drag let go",
         [this] {
             QTest::mouseRelease(grid().content(), Qt::LeftButton, {},
                                 middleOf(7) + QPoint(45, -60));
         }},
        {"the pointer over another row",
         [this] { QTest::mouseMove(grid().content(), middleOf(12)); }},
        {"and another",
         [this] { QTest::mouseMove(grid().content(), middleOf(12) + QPoint(0, 3 * 14)); }},
        {"the cursor moved", [this] { host->setCursor(QuarterNotes(3.25)); }},
        {"the play line came and went",
         [this] {
             host->playing = 2.5;
             emit host->playingChanged();
             // Gets the line onto the screen. Without this, showing and hiding it could merge into
             // one repaint, and a trail left behind could not appear.
             pump();
             grid().playhead()->frame();
             pump();
             host->playing.reset();
             emit host->playingChanged();
         }},
        {"scrolled sideways", [this] { grid().horizontalScrollBar()->setValue(97); }},
        {"scrolled down",
         [this] {
             grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->value() + 33);
         }},
        {"zoomed in", [this] { roll().zoom().setQuarterWidth(57); }},
        {"taller rows", [this] { roll().zoom().setRowHeight(19); }},
        {"colours by velocity", [this] { roll().display().setColorByVelocity(true); }},
        {"another accent", [this] { PageAccent::set(&editor, QColor(220, 90, 40)); }},
        {"key rows of a song key",
         [this] {
             host->key = "D minor";
             emit host->materialChanged();
             roll().display().setShowKeyRows(true);
         }},
        {"labels", [this] { roll().display().setNoteLabels(true); }},
        {"resized", [this] { editor.resize(760, 610); }},
        {"all selected, then none",
         [this] {
             host->setSelection(NoteSelection::selectAll(host->notes()));
             pump();
             host->setSelection({});
         }},
    };
    for (const Change& change : changes) {
        change.make();
        pump();
        // The kept picture is taken before fresh() repaints everything. That full repaint also
        // gives the next change a correct start, so a leftover is reported under the change that
        // made it.
        const QImage shown = onScreen();
        EXPECT_EQ(difference(shown, fresh()), "") << change.what;
    }
}

TEST_F(RollCanvasRepaint, AChangeRepaintsOnlyWhatItTouches) {
    PaintedRegions painted;
    canvas().installEventFilter(&painted);
    const RollMetrics m = roll().zoom().metrics();
    const double viewArea = double(canvas().width()) * canvas().height();
    const auto area = [](const QRegion& region) {
        double sum = 0;
        // The rectangles of a QRegion do not overlap, so their areas add up to the region's.
        for (const QRect& r : region)
            sum += double(r.width()) * r.height();
        return sum;
    };
    // A note's rectangle with its glow and outline around it.
    const auto noteArea = [&m](std::size_t count) {
        // Measured on a note of 1.5 quarters, the longest in the song, so it bounds shorter ones
        // too. At 40 points a quarter and 14 a row that is about (60 + 28) × (14 + 28), or 3696
        // square points a note.
        const RollRect r = m.noteRect(PartNote(60, QuarterNotes(0), QuarterNotes(1.5), 90));
        return double(count) * (r.width + 2 * 14) * (r.height + 2 * 14);
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        double most;  // square points repainted at the most
    };
    // A move has to clean the old place and draw the new one, hence two notes, or two strips 4
    // points wide for the cursor. The pointer has not been over the grid before in this test, so
    // one row is enough for it.
    const Change changes[] = {
        {"a note selected", [this] { host->setSelection({3}); }, noteArea(1)},
        {"the selected note transposed", [this] { roll().perform(RollCommand::transpose(1)); },
         noteArea(2)},
        {"the selection moved on", [this] { host->setSelection({4}); }, noteArea(2)},
        {"the cursor moved", [this] { host->setCursor(QuarterNotes(5)); },
         2 * 4.0 * canvas().height()},
        {"the pointer over a row", [this] { QTest::mouseMove(grid().content(), middleOf(10)); },
         (m.rowHeight + 4) * canvas().width()},
    };
    for (const Change& change : changes) {
        painted.region = {};
        // A copy, because the canvas's own totals run on from change to change and the difference
        // is what belongs to this one.
        const RollCanvas::Drawn before = canvas().drawn();
        change.make();
        pump();
        EXPECT_GT(area(painted.region), 0) << change.what;
        EXPECT_LE(area(painted.region), change.most) << change.what;
        EXPECT_LT(area(painted.region), viewArea / 4) << change.what;
        // The region is what Qt asked for; these totals are the canvas's own account of what it
        // drew, so drawing more than was asked is caught as well.
        EXPECT_LE(canvas().drawn().area - before.area, change.most) << change.what;
        EXPECT_LE(canvas().drawn().notes - before.notes, 6) << change.what;
    }
}

// The content hears the pointer leave as the grid's children go; the grid must not hear of
// it half gone (the sanitizer stops the run where it does, as the fixture closes the roll).
TEST_F(RollCanvasRepaint, ARollClosedUnderThePointerGoesQuietly) {
    QTest::mouseMove(grid().content(), middleOf(12));
    pump();
    // Without a hover here, closing the roll would not exercise the pointer's leaving at all.
    ASSERT_TRUE(roll().gesture().hover());
}

}  // namespace
}  // namespace cadrillo
