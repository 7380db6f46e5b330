// The drum part page in the main window main() builds, from the window's smallest size to a
// large one: the mouse wheel brings every row of the step grid and "+ Add Row" into view,
// whole, and nothing lies over anything else.

#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <set>

#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/shell/MainWindow.h"

namespace cadrillo {
namespace {

// What the window shows of `area` (in the widget's coordinates), in the window's
// coordinates: what the bounds of the widget and of every widget around it leave of it.
QRect shownPart(const QWidget* widget, const QRect& area) {
    QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, area.topLeft()), area.size());
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isVisible()) return {};
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    return shown;
}

bool wholeInView(const QWidget* widget, const QRect& area) {
    return shownPart(widget, area).size() == area.size();
}

bool wholeInView(const QWidget* widget) {
    return wholeInView(widget, widget->rect());
}

QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

class DrumPartPageSize : public testsupport::DrumPage {
  protected:
    // The part's row chosen in the sidebar of the main window at that size.
    DrumPartView* choose(QSize size) {
        MainWindow& window = app->mainWindow();
        window.resize(size);
        window.show();
        models().selection.setSelection(SidebarItem::part(songID, beatID));
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<DrumPartView*>();
    }
    // The row's voice name and the cells of it that the grid's own room holds.
    static QRect row(const DrumPartView& view, std::size_t index) {
        const DrumStepGrid& grid = *view.grid();
        return QRect(0, static_cast<int>(index) * DrumStepGrid::rowHeight,
                     std::min(grid.width(), view.gridArea()->viewport()->width()),
                     DrumStepGrid::cellHeight);
    }
    // One notch of the mouse wheel, down, with the pointer at `at` in `over`, as the window
    // system sends it (as QTest sends its mouse events): what the widget under the pointer
    // leaves goes on to the widgets around it.
    static void wheelDown(QWidget* over, QPoint at) {
        QWidget* under = over->childAt(at);
        if (under) at = under->mapFrom(over, at);
        QWidget* target = under ? under : over;
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(target, &wheel);
        QApplication::processEvents();
    }
    // The wheel turned over the part of the grid the page shows.
    static void wheelOverGrid(const DrumPartView& view) {
        QWidget* grid = view.grid();
        wheelDown(grid, grid->mapFrom(grid->window(), shownPart(grid, grid->rect()).center()));
    }
};

TEST_F(DrumPartPageSize, EveryRowAndAddRowScrollIntoViewWholeAndApart) {
    struct Case {
        QSize window;
        std::int64_t bars;
        const char* picture;
    };
    // 900 × 700, the smallest window, one with a pattern wider than the page (its grid
    // scrolls sideways), and a large one.
    const std::vector<Case> cases{
        {{900, 700}, 1, "drum-page-900x700"},
        {{MainWindow::minimumWindowWidth, MainWindow::minimumWindowHeight}, 1, "drum-page-900x560"},
        {{900, 700}, 3, "drum-page-900x700-3-bars"},
        {{1600, 1100}, 1, "drum-page-1600x1100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        drums().change(beat(), song(), "Pattern Length", [&](DrumMachine& m) {
            m.setBars("A", c.bars, {4, 4});
        });
        DrumPartView* view = choose(c.window);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->gridArea()->isVisible());
        const std::size_t rows = view->grid()->contents().voices.size();
        ASSERT_EQ(view->grid()->contents().voices.back(), DrumVoice::crash);
        testsupport::savePicture(&app->mainWindow(), std::string(c.picture) + "-top.png");
        EXPECT_TRUE(wholeInView(view->playButton())) << "the top shows first";

        // Scrolled down a notch at a time, as far as it takes.
        std::set<std::size_t> seen;
        bool addRowSeen = false, apart = true, roomy = true;
        for (int notch = 0; notch < 40; ++notch) {
            for (std::size_t i = 0; i < rows; ++i)
                if (wholeInView(view->grid(), row(*view, i))) seen.insert(i);
            addRowSeen = addRowSeen || wholeInView(view->addRowButton());
            apart =
                apart && inWindow(view->addRowButton()).top() > inWindow(view->gridArea()).bottom();
            roomy = roomy && view->gridArea()->viewport()->height() >=
                                 static_cast<int>(rows) * DrumStepGrid::rowHeight;
            if (seen.size() == rows && addRowSeen) break;
            wheelOverGrid(*view);
        }
        testsupport::savePicture(&app->mainWindow(), std::string(c.picture) + "-end.png");
        EXPECT_EQ(seen.size(), rows) << "every row, down to the Crash";
        EXPECT_TRUE(seen.contains(rows - 1)) << "the Crash";
        EXPECT_TRUE(addRowSeen);
        EXPECT_TRUE(apart) << "\"+ Add Row\" below the grid";
        EXPECT_TRUE(roomy) << "no row under the grid's own scroll bar";
        models().selection.setSelection(SidebarItem::song(songID));
        pump();
    }
}

TEST_F(DrumPartPageSize, TheDrummerKeepsItsHeightAndScrollsIntoViewInTheSmallestWindow) {
    DrumPartView* view = choose({MainWindow::minimumWindowWidth, MainWindow::minimumWindowHeight});
    ASSERT_TRUE(view);
    view->modeButton(true)->click();
    pump();
    ASSERT_TRUE(view->drummerView()->isVisible());
    testsupport::savePicture(&app->mainWindow(), "drum-page-drummer-900x560-top.png");
    EXPECT_GE(view->drummerView()->height(), view->drummerView()->minimumSizeHint().height())
        << "its controls are not squeezed out of sight";
    // Its last line of pixels, brought up by the wheel turned over the page's left margin.
    const QWidget* drummer = view->drummerView();
    const QRect bottom(0, drummer->height() - 1, drummer->width(), 1);
    for (int notch = 0; notch < 40 && !wholeInView(drummer, bottom); ++notch)
        wheelDown(view, QPoint(10, view->height() / 2));
    testsupport::savePicture(&app->mainWindow(), "drum-page-drummer-900x560-end.png");
    EXPECT_TRUE(wholeInView(drummer, bottom));
}

}  // namespace
}  // namespace cadrillo
