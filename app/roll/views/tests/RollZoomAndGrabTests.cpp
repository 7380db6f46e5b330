// The roll inside a scrolling page, as a song page holds it: the header's zoom buttons and
// Fit, the wheel with Shift, grabbing a note's edges and the pointer read-out, each through
// real clicks, wheel turns and mouse drags on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <filesystem>
#include <memory>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/roll/views/RollHeader.h"
#include "app/testing/ListHost.h"
#include "core/editing/NoteSummary.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

// Each test calls open() before anything else, since the accessors below reach through the editor
// pointer, which is null until then. The mouse helpers take points in the grid content's
// coordinates: these move with the notes when the view scrolls, but must be worked out again after
// a zoom.
class RollInPage : public ::testing::Test {
  protected:
    // The page owns the editor, so resetting it deletes the roll. Sending the deferred deletes
    // afterwards destroys whatever was left to deleteLater while the host, clock and defaults
    // members still exist.
    void TearDown() override {
        page.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The roll 620 points high in a page taller than its window, scrolled to its top.
    void open(std::vector<PartNote> notes, double length) {
        host = std::make_shared<ListHost>(std::move(notes), length);
        page = std::make_unique<QScrollArea>();
        // The scroll area owns inner once setWidget takes it. The roll's 620 points and the 900 of
        // spacing make inner at least 1520 high against a page of 700, so the page has room to
        // scroll and a wheel turn that reached it would show in its scroll bar.
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        editor = new RollEditor(host, true, defaults, clock, inner);
        editor->setFixedHeight(620);
        column->addWidget(editor);
        column->addSpacing(900);
        page->setWidget(inner);
        page->setWidgetResizable(true);
        page->resize(1100, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        pump();
    }
    static void pump() {
        // Handling one batch of events can post another, as a resize posts layout requests, so a
        // single round could leave the view half updated when a test reads it.
        for (int round = 0; round < 3; ++round) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    RollController& roll() const { return *editor->roll(); }
    RollBody& body() const { return *editor->body(); }
    RollHeader& header() const { return *body().header(); }
    QWidget* content() const { return body().grid()->content(); }
    const RollRect& viewport() const { return roll().zoom().viewport(); }
    // The middle of the pitch's row at the content's x.
    QPoint point(double x, int pitch) const {
        // The metrics are read at the call, so a point fits the zoom of that moment.
        const RollMetrics m = roll().zoom().metrics();
        return QPointF(x, m.y(pitch) + m.rowHeight / 2).toPoint();
    }
    QPoint at(double quarter, int pitch) const {
        return point(quarter * roll().zoom().quarterWidth(), pitch);
    }
    void click(QToolButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        pump();
    }
    // The stop halfway gives the gesture two moves before the release, as a real drag would,
    // rather than one jump.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(content(), Qt::LeftButton, {}, from);
        QTest::mouseMove(content(), (from + to) / 2);
        QTest::mouseMove(content(), to);
        QTest::mouseRelease(content(), Qt::LeftButton, {}, to);
        pump();
    }
    // A wheel turn at a point of the grid's content, through the window as a mouse sends it.
    void wheel(QPoint inContent, QPoint angle, Qt::KeyboardModifiers modifiers) {
        // Sending the event to the native window leaves the routing to Qt: it goes to the widget
        // under the point and, when that ignores it, on to its parents, up to the page's scroll
        // area. Sent straight to the content, it would not test who gets the turn.
        QWidget* window = page->window();
        const QPointF local = content()->mapTo(window, inContent);
        QWheelEvent event(local, window->mapToGlobal(local), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->windowHandle(), &event);
        pump();
    }
    static void picture(QWidget* widget, const std::string& name) {
        const std::filesystem::path folder =
            std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }

    MemoryDefaults defaults;
    ManualClock clock;
    std::shared_ptr<ListHost> host;
    std::unique_ptr<QScrollArea> page;
    RollEditor* editor = nullptr;
};

// A note on every beat of the first bar and one at quarter 8, in a 16-bar part.
std::vector<PartNote> barOne() {
    // The order counts: a test selects the note at quarter 8 by its index, 4.
    return {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
            PartNote(62, QuarterNotes(1), QuarterNotes(1), 100),
            PartNote(64, QuarterNotes(2), QuarterNotes(1), 100),
            PartNote(65, QuarterNotes(3), QuarterNotes(1), 100),
            PartNote(67, QuarterNotes(8), QuarterNotes(1), 100)};
}

TEST_F(RollInPage, ZoomButtonsKeepTheStartThePlayheadOrTheSelectionInPlace) {
    open(barOne(), 64);
    ASSERT_EQ(viewport().x, 0);
    for (int i = 0; i < 3; ++i)
        click(header().zoomInButton());
    // The roll opens at 36 points a quarter and a click multiplies that by 1.4, so three clicks
    // give 36 * 2.744, about 98.8; the bound of 2.7 leaves room for rounding.
    EXPECT_GT(roll().zoom().quarterWidth(), 36 * 2.7);
    EXPECT_EQ(viewport().x, 0) << "bar 1 stays at the left edge";
    EXPECT_LE(4 * roll().zoom().quarterWidth(), viewport().right()) << "bar 1's notes all show";
    picture(page.get(), "roll-zoomed-in-at-bar-one");
    click(header().zoomOutButton());
    EXPECT_EQ(viewport().x, 0);

    // Scrolled into the part: the shown playhead (the cursor) keeps its place in the view,
    // else the start of the shown selection, else the left edge.
    const double width = roll().zoom().quarterWidth();
    struct Case {
        const char* what;
        double cursor;
        NoteSelection selection;
        double steady;  // the quarter that keeps its place
    };
    // The view starts at quarter 5 in each case. A cursor at 7 is in sight and wins; a cursor at 0
    // lies off to the left, so the selected note's start at 8 takes over; with nothing selected
    // either, the left edge itself, quarter 5, holds.
    const Case cases[] = {
        {"the cursor", 7, {}, 7},
        {"the selection, the cursor not shown", 0, {4}, 8},
        {"the left edge", 0, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the roll zoomed in and scrolled, so both are put back, and the pump
        // lets the scroll request take effect.
        roll().zoom().setQuarterWidth(width);
        roll().zoom().setScrollRequest(RollPoint{5 * width, viewport().y});
        pump();
        ASSERT_NEAR(viewport().x, 5 * width, 1);
        host->setCursor(QuarterNotes(c.cursor));
        host->setSelection(c.selection);
        // The steady quarter's distance from the view's left edge, which the zoom must keep to
        // within a point. For the cursor it is 7 - 5 = 2 quarter widths before the click.
        const double before = c.steady * width - viewport().x;
        click(header().zoomInButton());
        EXPECT_NEAR(c.steady * roll().zoom().quarterWidth() - viewport().x, before, 1);
    }
}

TEST_F(RollInPage, FitShowsEveryBarOfALongClipAndZoomGoesOnFromThere) {
    std::vector<PartNote> notes;
    // One note a bar, on pitches 55 to 66. The last starts at quarter 1600 and ends at 1603,
    // inside the part's 1604.
    for (int bar = 0; bar < 401; ++bar)
        notes.emplace_back(static_cast<std::uint8_t>(55 + bar % 12), QuarterNotes(4.0 * bar),
                           QuarterNotes(3), 100);
    open(std::move(notes), 401 * 4);
    click(header().fitButton());
    // The page is 1100 points wide, so 1604 quarters fit only at less than 0.7 points each, far
    // below the 36 the roll opens with.
    const double part = 401 * 4 * roll().zoom().quarterWidth();
    EXPECT_EQ(viewport().x, 0);
    EXPECT_LE(part, viewport().width) << "the whole part shows";
    EXPECT_GT(part, viewport().width / 2) << "and fills the view";
    picture(page.get(), "roll-fit-401-bars");

    const double fitted = roll().zoom().quarterWidth();
    click(header().zoomOutButton());
    // Compared exactly: at the fitted width a click on zoom out must change nothing, not even
    // slightly.
    EXPECT_EQ(roll().zoom().quarterWidth(), fitted) << "no narrower than the fit";
    click(header().zoomInButton());
    EXPECT_NEAR(roll().zoom().quarterWidth(), fitted * 1.4, 1e-9);
    EXPECT_EQ(viewport().x, 0);
}

TEST_F(RollInPage, ShiftWheelScrollsTheRollSidewaysAndNotThePage) {
    open(barOne(), 64);
    const RollRect before = viewport();
    ASSERT_EQ(before.x, 0);
    const QPoint over = point(before.x + 300, 66);
    // An angle of 120 is one notch of a common mouse wheel, and negative turns it down. The page
    // is at its top and could scroll down, so this is the turn that would show it taking the
    // wheel.
    wheel(over, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(viewport().x, before.x + 60) << "a step to the right";
    EXPECT_EQ(viewport().y, before.y);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0) << "the page stays";
    // The content has moved 60 points under the view, so the point is taken from the new left edge
    // to stay at the same place on screen.
    wheel(point(viewport().x + 300, 66), QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_EQ(viewport().x, before.x);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

TEST_F(RollInPage, ANotesEdgeIsGrabbedFromEitherSide) {
    // The note runs from 72 to 108 points at 36 a quarter.
    const PartNote note(60, QuarterNotes(2), QuarterNotes(1), 100);
    open({note, PartNote(72, QuarterNotes(12), QuarterNotes(1), 100)}, 64);
    ASSERT_EQ(roll().zoom().quarterWidth(), 36);
    roll().zoom().setScrollRequest(RollPoint{0, viewport().y});
    pump();
    struct Case {
        const char* what;
        double x;  // the press
        std::optional<RollMetrics::Zone> grabbed;
    };
    // The zones reach past the note: with its end at 108, a press at 112 still takes the end,
    // while one at 116 takes nothing. Inside the note, a press near an edge takes that edge and
    // one at the middle, 90, the body.
    const Case cases[] = {
        {"inside the end", 107, RollMetrics::Zone::end},
        {"a point past the end", 109, RollMetrics::Zone::end},
        {"four points past the end", 112, RollMetrics::Zone::end},
        {"a point before the start", 71, RollMetrics::Zone::start},
        {"inside the start", 73, RollMetrics::Zone::start},
        {"the body", 90, RollMetrics::Zone::body},
        {"well past the end", 116, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The drag of the case before changed the note and may have left a selection and a commit,
        // so each case starts again from the same three.
        host->setNotes({note, PartNote(72, QuarterNotes(12), QuarterNotes(1), 100)});
        host->setSelection({});
        host->commits.clear();
        QTest::mouseMove(content(), point(c.x, 60));
        EXPECT_EQ(roll().gesture().hoverZone(), c.grabbed) << "the hover zone";
        // 18 points are half a quarter at this zoom.
        drag(point(c.x, 60), point(c.x + 18, 60));
        // Dragging the body or empty grid may commit something else or nothing at all; it just
        // must not resize.
        if (c.grabbed == RollMetrics::Zone::body || !c.grabbed) {
            EXPECT_TRUE(host->commits.empty() || host->commits.back().name != "Resize Notes");
            continue;
        }
        // The drag makes several mouse moves but must end in a single commit.
        ASSERT_EQ(host->commits.size(), 1u);
        EXPECT_EQ(host->commits.back().name, "Resize Notes");
        const PartNote& resized = host->notes()[0];
        // The edge moves by exactly half a quarter wherever it was pressed. From 107 the release
        // is at 125, about quarter 3.47, yet the note must end at 3.5.
        if (c.grabbed == RollMetrics::Zone::end) {
            EXPECT_EQ(resized.start, QuarterNotes(2));
            EXPECT_EQ(resized.length, QuarterNotes(1.5));
        } else {
            EXPECT_EQ(resized.start, QuarterNotes(2.5));
        }
    }
}

TEST_F(RollInPage, TheReadoutFollowsTheDrag) {
    open(barOne(), 64);
    QLabel* readout = header().readout();
    // The expected text is built with the roll's own note names and grid labels, so the test
    // checks which place is shown and not how it is worded.
    const auto expected = [this](double quarter, int pitch) {
        return QString::fromStdString(noteName(pitch) + "  " +
                                      roll().snap().gridPosition().label(QuarterNotes(quarter)));
    };
    // A selection box from empty grid.
    QTest::mouseMove(content(), at(10, 72));
    // The read-out follows the pointer with no button down too.
    EXPECT_EQ(readout->text(), expected(10, 72));
    QTest::mousePress(content(), Qt::LeftButton, {}, at(10, 72));
    QTest::mouseMove(content(), at(11, 70));
    QTest::mouseMove(content(), at(13, 69));
    pump();
    EXPECT_EQ(readout->text(), expected(13, 69));
    QTest::mouseRelease(content(), Qt::LeftButton, {}, at(13, 69));
    pump();
    EXPECT_EQ(readout->text(), expected(13, 69));

    // A note moved by its body.
    QTest::mousePress(content(), Qt::LeftButton, {}, at(8.5, 67));
    // The press at quarter 8.5 is in the middle of the note from 8 to 9, clear of both edges, so
    // it moves the note instead of resizing it.
    QTest::mouseMove(content(), at(9.5, 68));
    QTest::mouseMove(content(), at(10.5, 69));
    pump();
    // The read-out names the pointer's place, 10.5, and not the start of the moved note.
    EXPECT_EQ(readout->text(), expected(10.5, 69));
    QTest::mouseRelease(content(), Qt::LeftButton, {}, at(10.5, 69));
    pump();
}

}  // namespace
}  // namespace cadrillo
