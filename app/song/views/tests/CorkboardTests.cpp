// The corkboard by mouse: moving and resizing cards, the zoom, and the current take.

#include <QLabel>
#include <QToolButton>

#include "app/song/views/CorkboardView.h"
#include "app/song/views/CurrentTakePicker.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/TakesSection.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/takes/views/RecordingControls.h"
#include "core/model/SongCorkboard.h"
#include "core/testing/SecondWriter.h"

using namespace cadrillo;
using testsupport::SongPageTest;
using testsupport::stampOf;

namespace {

// Opens a song on the corkboard at a zoom of 1.5, so that screen points and the card's stored
// units differ and a drag that forgot the zoom would show. Drags go through real mouse events, and
// results are read from the stored song. A test sets written before it calls drag, which checks
// against it.
class Corkboard : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        // The zoom and the corkboard are set before the page opens, so the board is built with
        // both.
        defaults->setData(CorkboardView::zoomKey, "1.5");
        models->corkboard.setCorkboardOn(true, songID);
        openPage(1300, 900);
        settleWidgets();
        board = page().corkboard();
        ASSERT_NE(board, nullptr);
        start = SongCorkboard::corkboardFrames(stored()).at("lyrics");
    }

    // Presses on the area, moves the mouse by each screen offset from the press (the
    // area itself moves with its card), then releases at the last one.
    void drag(QWidget* area, std::initializer_list<QPoint> offsets, bool checkNoWrite = true) {
        const QPoint pressAt = area->mapToGlobal(area->rect().center());
        QTest::mousePress(area, Qt::LeftButton, {}, area->rect().center());
        QPoint last;
        for (const QPoint& offset : offsets) {
            last = offset;
            QTest::mouseMove(area, area->mapFromGlobal(pressAt + offset));
            // While the button is held the card moves on screen only; song.json must keep the
            // stamp it had before the press.
            if (checkNoWrite) {
                EXPECT_EQ(stampOf(songFolder / "song.json"), written);
            }
        }
        QTest::mouseRelease(area, Qt::LeftButton, {}, area->mapFromGlobal(pressAt + last));
        settleWidgets();
    }
    CardFrame storedLyrics() const { return SongCorkboard::corkboardFrames(stored()).at("lyrics"); }

    CorkboardView* board = nullptr;
    CardFrame start;
    testsupport::FileStamp written;
};

TEST_F(Corkboard, AGripDragMovesTheCardByScreenPointsOverTheZoomWithOneWrite) {
    EXPECT_EQ(board->zoom(), 1.5);
    written = stampOf(songFolder / "song.json");
    // The offsets all count from the press, so only the last one decides: 150 / 1.5 = 100 across
    // and 60 / 1.5 = 40 down.
    drag(board->grip("lyrics"), {{40, 0}, {100, 30}, {150, 60}});
    EXPECT_NE(stampOf(songFolder / "song.json"), written);
    const CardFrame moved = storedLyrics();
    EXPECT_DOUBLE_EQ(moved.x, start.x + 100);
    EXPECT_DOUBLE_EQ(moved.y, start.y + 40);
    EXPECT_EQ(moved.width, start.width);
    EXPECT_FALSE(board->isLive("lyrics"));
    // The card stands where it was dropped.
    EXPECT_EQ(board->card("lyrics")->geometry().topLeft(),
              QPointF(moved.x * 1.5, moved.y * 1.5).toPoint());
}

TEST_F(Corkboard, AMovedCardKeepsWhatAnotherWriterStoredBetweenItsReadAndWrite) {
    written = stampOf(songFolder / "song.json");
    // The other writer stores its key after the move has read the song and before it writes. Both
    // changes must survive, so the move may put back only its own card's frame and not the whole
    // song as first read. The move itself is 60 / 1.5 = 40 and 30 / 1.5 = 20.
    testsupport::SecondWriter<SongMeta> other(library(), songFolder,
                                              [](SongMeta& meta) { meta.key = "E minor"; });
    drag(board->grip("lyrics"), {{60, 30}});
    EXPECT_TRUE(other.finish());
    EXPECT_DOUBLE_EQ(storedLyrics().x, start.x + 40);
    EXPECT_DOUBLE_EQ(storedLyrics().y, start.y + 20);
    EXPECT_EQ(stored().key, "E minor");
}

TEST_F(Corkboard, ResizingStopsAtTheSmallestCardAndADragBackWritesNothing) {
    written = stampOf(songFolder / "song.json");
    // The drag asks for 900 / 1.5 = 600 less each way, and the card stops at 240 by 120. This
    // handle moves the far edges, so the corner at x and y stays in place.
    drag(board->handle("lyrics", CardHandle::bottomTrailing), {{-900, -900}});
    CardFrame resized = storedLyrics();
    EXPECT_EQ(resized.width, 240);
    EXPECT_EQ(resized.height, 120);
    EXPECT_EQ(resized.x, start.x);
    EXPECT_EQ(resized.y, start.y);

    // The resize above has written the file, so the stamp is taken again before the next drag.
    written = stampOf(songFolder / "song.json");
    // The mouse ends where it was pressed, so the frame is the same as before and the release has
    // nothing to store.
    drag(board->handle("lyrics", CardHandle::trailing), {{60, 0}, {90, 0}, {0, 0}});
    EXPECT_EQ(stampOf(songFolder / "song.json"), written);
    EXPECT_EQ(storedLyrics(), resized);
}

TEST_F(Corkboard, ZoomStepsKeepOneDecimalWithinTheLimits) {
    struct Case {
        const char* stored;
        double step;
        double zoom;
    };
    // A step is added, rounded to one decimal and held between 0.5 and 1.5: 0.87 + 0.1 = 0.97
    // becomes 1.0, and 0.55 - 0.1 = 0.45 ends at 0.5. A step of 0 goes back to 1 whatever was
    // stored, and text that isn't a number counts as 1, so 0.1 more gives 1.1.
    for (const Case& c : {Case{"0.87", 0.1, 1.0}, Case{"0.55", -0.1, 0.5}, Case{"1.5", 0.1, 1.5},
                          Case{"0.5", -0.1, 0.5}, Case{"1.3", 0, 1}, Case{"junk", 0.1, 1.1}}) {
        defaults->setData(CorkboardView::zoomKey, c.stored);
        CorkboardView::stepZoom(*defaults, c.step);
        EXPECT_DOUBLE_EQ(CorkboardView::storedZoom(*defaults), c.zoom) << c.stored;
        // The board on screen follows at once.
        EXPECT_DOUBLE_EQ(board->zoom(), c.zoom) << c.stored;
    }
    CorkboardView::stepZoom(*defaults, 0);
    board->pinch(1.4, false);
    EXPECT_DOUBLE_EQ(board->zoom(), 1.4);
    // A pinch obeys the same upper limit, so this stops at 1.5. The ending pinch leaves 1.5
    // standing, and the next one starts from there: 1.5 * 0.5 = 0.75, which isn't rounded to one
    // decimal as a step is.
    board->pinch(2, false);
    EXPECT_DOUBLE_EQ(board->zoom(), 1.5);
    board->pinch(1, true);
    board->pinch(0.5, false);
    EXPECT_DOUBLE_EQ(board->zoom(), 0.75);
}

TEST_F(Corkboard, ChoosingATakeMakesItCurrent) {
    fs::create_directories(dir / "drop");
    writeFile(dir / "drop" / "Demo.wav", "RIFF");
    const auto taken = models->takes.importTakes({dir / "drop" / "Demo.wav"}, songID);
    ASSERT_EQ(taken.size(), 1u);
    settleWidgets();
    CurrentTakePicker* picker = page().header()->takePicker();
    ASSERT_TRUE(picker->isVisibleTo(page().header()));
    // Importing a take doesn't make it the current one.
    EXPECT_TRUE(picker->menuButton()->text().startsWith(QStringLiteral("None")));
    chooseFromMenu(picker->menuButton(), QStringLiteral("Demo"));
    EXPECT_EQ(stored().currentTakeID, taken.front().id);
    EXPECT_TRUE(
        page().header()->takePicker()->menuButton()->text().startsWith(QStringLiteral("Demo")));
    chooseFromMenu(page().header()->takePicker()->menuButton(), QStringLiteral("None"));
    EXPECT_EQ(stored().currentTakeID, std::nullopt);
}

TEST_F(Corkboard, ChoosingATakeKeepsWhatAnotherWriterStoredBetweenItsReadAndWrite) {
    fs::create_directories(dir / "drop");
    writeFile(dir / "drop" / "Demo.wav", "RIFF");
    const auto taken = models->takes.importTakes({dir / "drop" / "Demo.wav"}, songID);
    ASSERT_EQ(taken.size(), 1u);
    settleWidgets();
    // Made only after the import has settled, so that the write it gets in between is the choice
    // of the take.
    testsupport::SecondWriter<SongMeta> other(library(), songFolder,
                                              [](SongMeta& meta) { meta.key = "E minor"; });
    chooseFromMenu(page().header()->takePicker()->menuButton(), QStringLiteral("Demo"));
    EXPECT_TRUE(other.finish());
    EXPECT_EQ(stored().currentTakeID, taken.front().id);
    EXPECT_EQ(stored().key, "E minor");
}

// The Takes card at its first size shows its controls, its menu and its text whole, with
// no takes and with some.
TEST_F(Corkboard, TheTakesCardShowsItsRecordButtonMenuAndTextWhole) {
    // Goes back from the fixture's 1.5 to a zoom of 1.
    CorkboardView::stepZoom(*defaults, 0);
    settleWidgets();
    const auto within = [](const QWidget* part, const QWidget* card) {
        return card->rect().contains(QRect(part->mapTo(card, QPoint(0, 0)), part->size()));
    };
    for (const bool withTakes : {false, true}) {
        SCOPED_TRACE(withTakes);
        if (withTakes) {
            fs::create_directories(dir / "drop");
            writeFile(dir / "drop" / "Demo.wav", "RIFF");
            ASSERT_EQ(models->takes.importTakes({dir / "drop" / "Demo.wav"}, songID).size(), 1u);
            settleWidgets();
        }
        // Looked up in each pass, after the import has settled, so the card is the one now on the
        // board.
        QWidget* card = board->card("takes");
        ASSERT_NE(card, nullptr);
        auto* takes = card->findChild<TakesSection*>();
        ASSERT_NE(takes, nullptr);
        QToolButton* record = takes->controls()->recordButton();
        EXPECT_TRUE(record->isVisible());
        EXPECT_TRUE(within(record, card));
        EXPECT_TRUE(within(page().sectionMenu("takes"), card));
        EXPECT_EQ(takes->controls()->layersButton()->isVisible(), withTakes);
        // Without takes the layers button is hidden and its place doesn't matter, so it is only
        // held to the card when there are takes.
        EXPECT_TRUE(within(takes->controls()->layersButton(), card) || !withTakes);
        if (QLabel* empty = takes->emptyText()) {
            EXPECT_TRUE(within(empty, card));
            // Wrapped text needs this much height at the label's width; with less, its last lines
            // would be cut off.
            EXPECT_GE(empty->height(), empty->heightForWidth(empty->width()));
        }
        EXPECT_EQ(takes->emptyText() == nullptr, withTakes);
        savePicture(card,
                    withTakes ? "corkboard-takes-card.png" : "corkboard-takes-card-empty.png");
    }
}

}  // namespace
