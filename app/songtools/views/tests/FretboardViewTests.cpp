/*
 * Clicks the fretboard view at points taken from its own layout and checks the builders it sends
 * out, the colours it draws, its tooltips and its accessible children. A click on a cell or mark
 * makes the view change its own builder and announce it, and the fixture collects those in order.
 * Strings count from 0 at the lowest in code but from 1 in spoken names, while the layout's rows
 * run from the highest string down. Tests that switch the shared tone read the first colour before
 * doing so.
 */
#include <QAccessible>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/songtools/FretboardLayout.h"
#include "app/songtools/views/FretboardView.h"
#include "app/songtools/views/tests/ToolsFixture.h"

namespace cadrillo {
namespace {

const std::set<int> markers{3, 5, 7, 9, 12, 15};

class Fretboard : public testsupport::ToolsTest {
  protected:
    // The view gets its preferred size because the points from at are computed for the current
    // one. Received starts empty, since the connection is made only after the view has its first
    // builder, and it is not cleared by a second make.
    void make(int capo, std::vector<std::optional<int>> frets) {
        view = std::make_unique<FretboardView>(ChordBuilder(Tuning::standard(), capo, frets), 40,
                                               28, markers);
        view->resize(view->sizeHint());
        QObject::connect(view.get(), &FretboardView::builderChanged,
                         [this](const ChordBuilder& builder) { received.push_back(builder); });
    }
    // The centre of string s's mark, or of its fret f.
    QPoint at(int string, int fret = 0) const {
        const FretboardLayout layout = view->layout();
        for (const FretboardLayout::Row& row : layout.rows)
            if (row.string == string)
                return (fret == 0 ? row.markBox : row.cells[static_cast<std::size_t>(fret - 1)])
                    .center()
                    .toPoint();
        ADD_FAILURE() << "no string " << string;
        return {};
    }
    void click(QPoint point) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, point); }

    std::unique_ptr<FretboardView> view;
    std::vector<ChordBuilder> received;
};

// The clicks build on each other, so their order matters: string 0 goes muted, 3, muted, and
// string 1 goes 3, open, muted, open. Each received builder is a copy that keeps the state after
// its own click.
TEST_F(Fretboard, EachClickHandsTheOwnerOneNewBuilder) {
    using F = std::optional<int>;
    make(0, {F(), 3, 2, 0, 1, 0});
    click(at(0, 3));  // a muted string takes fret 3
    click(at(0, 3));  // and lets it go: muted again
    click(at(1, 0));  // a fretted string's mark: open
    click(at(1, 0));  // open to muted
    click(at(1, 0));  // muted to open
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0].frets[0], 3);
    EXPECT_EQ(received[1].frets[0], std::nullopt);
    EXPECT_EQ(received[2].frets[1], 0);
    EXPECT_EQ(received[3].frets[1], std::nullopt);
    EXPECT_EQ(received[4].frets[1], 0);
    // The view has taken the change itself; nothing here passes the builder back to it.
    EXPECT_EQ(view->builder(), received.back());
    // A click between the targets changes nothing.
    click(QPoint(20, 20));
    EXPECT_EQ(received.size(), 5u);
}

TEST_F(Fretboard, DotsMarksAndTheCapoAreDrawnInTheirColours) {
    using F = std::optional<int>;
    // Frets count from the capo, so string 1's dot is in cell 3 whatever the capo. The colours are
    // compared exactly, at the centres of the shapes, away from blended edges.
    make(2, {F(), 3, 2, 0, 1, 0});
    const QImage image = render(view.get());
    const QColor accent = Color::defaultAccent();
    EXPECT_EQ(image.pixelColor(at(1, 3)), accent);  // the dot
    EXPECT_NE(image.pixelColor(at(1, 4)), accent);  // no dot
    const QRectF bar = view->layout().rows[0].nut;
    EXPECT_EQ(image.pixelColor(bar.center().toPoint()), accent);  // the capo bar

    make(0, {F(), 3, 2, 0, 1, 0});
    const QImage plain = render(view.get());
    // Without a capo the same bar is the nut and is drawn in ink instead of the accent.
    EXPECT_EQ(plain.pixelColor(view->layout().rows[0].nut.center().toPoint()), Color::ink());
}

TEST_F(Fretboard, TheToneRecoloursTheSurface) {
    make(0, std::vector<std::optional<int>>(6));
    // A point on the bare surface, clear of strings, marks and dots; all six strings are muted.
    const QPoint corner(6, 20);
    EXPECT_EQ(render(view.get()).pixelColor(corner), Color::surface());
    ThemeTone::shared().setNeutral(true);
    EXPECT_EQ(render(view.get()).pixelColor(corner), QColor(24, 24, 24));
}

TEST_F(Fretboard, TheMarksHelpSaysWhatAClickDoes) {
    make(0, std::vector<std::optional<int>>(6));
    view->show();
    const auto help = [this](QPoint point) {
        // Sending the event directly spares the test the hover delay.
        QHelpEvent event(QEvent::ToolTip, point, view->mapToGlobal(point));
        QApplication::sendEvent(view.get(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The cell is asked first, while no tip is up. QToolTip is shared by the whole application, so
    // a tip left from the mark could otherwise still be showing.
    EXPECT_EQ(help(at(2, 5)), "");
    EXPECT_EQ(help(at(2)), "Click to switch this string between open (o) and muted (x)");
}

TEST_F(Fretboard, EachMarkAndCellIsAButtonNamedAfterItsStringAndState) {
    using F = std::optional<int>;
    make(0, {F(), 3, 2, 0, 1, 0});
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_TRUE(board);
    // Six rows of one mark and 15 frets. A child's index is row * 16 + fret, with 0 for the mark,
    // so 5 * 16 + 3 = 83 is fret 3 on the lowest string.
    ASSERT_EQ(board->childCount(), 6 * 16);
    // Rows from the highest string down; in each, the mark and then frets 1 to 15.
    const auto name = [&](int index) { return board->child(index)->text(QAccessible::Name); };
    EXPECT_EQ(name(0), "String 6 open");
    // String 5 in speech is index 4 in the frets, which is on fret 1; its mark says "fretted" and
    // its first cell says "placed".
    EXPECT_EQ(name(16), "String 5 fretted");
    EXPECT_EQ(name(16 + 1), "String 5, fret 1, placed");
    EXPECT_EQ(name(16 + 2), "String 5, fret 2");
    EXPECT_EQ(name(5 * 16), "String 1 muted");
    EXPECT_EQ(board->child(0)->text(QAccessible::Help),
              "Click to switch this string between open (o) and muted (x)");
    EXPECT_EQ(board->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(board->indexOfChild(board->child(18)), 18);
    // childAt takes screen coordinates, so the point has to be mapped out of the view first.
    EXPECT_EQ(board->childAt(view->mapToGlobal(at(0, 3)).x(), view->mapToGlobal(at(0, 3)).y()),
              board->child(5 * 16 + 3));

    // Pressing a cell is a click: one new builder.
    board->child(5 * 16 + 3)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].frets[0], 3);
    // The name is asked for again after the press and tells the new state.
    EXPECT_EQ(name(5 * 16 + 3), "String 1, fret 3, placed");
}

TEST_F(Fretboard, Pictures) {
    using F = std::optional<int>;
    make(0, {F(), 3, 2, 0, 1, 0});
    savePicture(view.get(), "fretboard-capo-0.png");
    make(2, {3, 2, 0, 0, 3, 3});
    savePicture(view.get(), "fretboard-capo-2.png");
}

}  // namespace
}  // namespace cadrillo
