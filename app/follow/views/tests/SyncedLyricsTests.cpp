// The synced lyric sheet and its sliding chord strip: the word flow's rows, the strip's
// cards and their shapes, the rows' colours, and the sheet over the application's song
// player (where it follows, scrolls and seeks) on the test's own PulseAudio.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/follow/views/ChordCard.h"
#include "app/follow/views/SlidingChords.h"
#include "app/follow/views/SyncedLyricsView.h"
#include "app/follow/views/SyncedSheet.h"
#include "app/follow/views/WordFlow.h"
#include "app/metronome/views/FrameTimeline.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/songtools/views/ChordDiagram.h"
#include "app/testing/Pictures.h"
#include "app/testing/TakesCardFixture.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

using testsupport::TakesCardTest;

// Reduces the rows to their item indices, so the cases compare only where the rows break and not
// their widths and heights.
std::vector<std::vector<std::size_t>> indices(const std::vector<WordFlow::Row>& rows) {
    std::vector<std::vector<std::size_t>> out;
    for (const auto& row : rows)
        out.push_back(row.items);
    return out;
}

// The three items are equally wide but differ in height, so the widths alone decide the breaks
// while each row's height shows which items it holds.
TEST(WordFlowRows, WrapWhenTheSpacingAndTheNextItemPassTheWidth) {
    const std::vector<QSizeF> three{{50, 20}, {50, 30}, {50, 10}};
    struct Case {
        double width;
        std::vector<std::vector<std::size_t>> rows;
    };
    for (const Case& c : std::vector<Case>{
             {200, {{0, 1, 2}}},
             // 9 + 50 + 50 fits 109; the third needs 9 + 109 + 50.
             {109, {{0, 1}, {2}}},
             {108, {{0}, {1}, {2}}},
             // Each item alone, wider than the width.
             {20, {{0}, {1}, {2}}},
         })
        EXPECT_EQ(indices(WordFlow::rows(three, c.width, 9)), c.rows) << c.width;
    const auto two = WordFlow::rows(three, 109, 9);
    // 50 + 9 + 50 is 109: spacing counts between neighbours and not at the ends. The height of 30
    // is that of the taller item.
    EXPECT_EQ(two[0].width, 109);
    EXPECT_EQ(two[0].height, 30);
    EXPECT_EQ(two[1].width, 50);
    EXPECT_TRUE(WordFlow::rows({}, 100, 9).empty());
}

TEST(WordFlowRows, SizeIsTheWidestRowAndTheRowsWithTheirLineSpacing) {
    const std::vector<QSizeF> three{{50, 20}, {50, 30}, {50, 10}};
    // In one row the width is 3 × 50 + 2 × 9 = 168 and the height that of the tallest item.
    EXPECT_EQ(WordFlow::sizeThatFits(three, std::nullopt, 9, 6), QSizeF(168, 30));
    EXPECT_EQ(WordFlow::sizeThatFits(three, 109, 9, 6), QSizeF(109, 30 + 6 + 10));
    // A proposal wider than the content is not filled: the width stays at 168.
    EXPECT_EQ(WordFlow::sizeThatFits(three, 500, 9, 6), QSizeF(168, 30));
    EXPECT_EQ(WordFlow::sizeThatFits({}, 500, 9, 6), QSizeF(0, 0));
}

TEST(WordFlowLayout, ItemsOfARowShareTheirBottomEdgeAndKeepTheirSize) {
    QWidget box;
    auto* flow = new WordFlow(9, 6, &box);
    std::vector<QWidget*> items;
    for (const QSize size : {QSize(50, 20), QSize(50, 30), QSize(300, 10)}) {
        auto* item = new QWidget;
        // A plain widget has no size hint of its own, so the fixed size is what the flow measures.
        item->setFixedSize(size);
        flow->addWidget(item);
        items.push_back(item);
    }
    // Called directly with a rectangle of its own, so the positions do not depend on the box being
    // shown or resized.
    flow->setGeometry(QRect(0, 0, 120, 200));
    // The first row is 30 high, so the item of 20 starts at y = 10. The second item starts at x =
    // 50 + 9, and the second row at y = 30 + 6.
    EXPECT_EQ(items[0]->geometry(), QRect(0, 10, 50, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(59, 0, 50, 30));
    // Wider than the width: alone on its row, not shrunk.
    EXPECT_EQ(items[2]->geometry(), QRect(0, 36, 300, 10));
    // Rows of 30 and 10 with a line spacing of 6 between them, the same rows that were just placed
    // at this width.
    EXPECT_EQ(flow->heightForWidth(120), 46);
}

TEST(ChordCardLook, TheCaptionNamesTheShapeFingeredUnderTheCapo) {
    struct Case {
        std::string chord;
        int capo;
        std::optional<QString> caption;
    };
    // A sounding A with the capo at fret 2 is fingered two semitones lower, as G. Without a capo
    // both names would be the same, and "N.C." names no chord to transpose, so neither gets a
    // caption.
    for (const Case& c : std::vector<Case>{
             {"A", 2, QString("G shape")},
             {"A", 0, std::nullopt},
             {"N.C.", 2, std::nullopt},
         })
        EXPECT_EQ(ChordCard::caption(c.chord, c.capo), c.caption) << c.chord << " " << c.capo;
}

TEST(ChordCardLook, TheSpansOwnShapeGoesBeforeTheDocumentsThenTheName) {
    // The document gives A a shape other than the one passed as the span's own below, so the frets
    // show which source was used.
    const ChordShapesDocument shapes = ChordShapesDocument::parse(
        "Tuning: E A D G B E\nCapo: 2\n\n- A: x 0 2 2 2 0\n- C: x 3 2 0 1 0\n");
    const auto frets = [&](std::optional<std::string> own, const std::string& chord) {
        const auto shape = ChordCard::shapeFor(
            ChordSpan{Seconds(0), Seconds(1), chord, std::move(own), false}, shapes);
        return shape ? std::optional(shape->frets) : std::nullopt;
    };
    // Spaced and compact spellings of the span's own shape read the same, and both win over the
    // document's A.
    EXPECT_EQ(frets("x 3 2 0 1 0", "A"), ChordShape::parse("x32010")->frets);
    EXPECT_EQ(frets("x32010", "A"), ChordShape::parse("x32010")->frets);
    // An own shape that cannot be read counts as none, so the document's A is used.
    EXPECT_EQ(frets("not a shape", "A"), ChordShape::parse("x02220")->frets);
    // Em has no shape of its own and is not in the document, so there is nothing to draw as a
    // diagram.
    EXPECT_EQ(frets(std::nullopt, "Em"), std::nullopt);

    // A chord with a shape gets a diagram, which takes its capo from the document: at capo 2 the A
    // is captioned as a G shape.
    ChordCard withShape(ChordSpan{Seconds(0), Seconds(1), "A", std::nullopt, false}, shapes,
                        Qt::white, Qt::gray, true, ChordCard::pictureWidth);
    auto* diagram = qobject_cast<ChordDiagram*>(withShape.picture());
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->caption(), QString("G shape"));
    EXPECT_EQ(diagram->capo(), 2);
    EXPECT_EQ(withShape.width(), 68);
    EXPECT_EQ(withShape.nowLabel()->palette().color(QPalette::WindowText), QColor(Qt::gray));

    ChordCard named(ChordSpan{Seconds(0), Seconds(1), "Em", std::nullopt, false}, shapes, Qt::white,
                    Qt::gray, false, ChordCard::pictureWidth);
    // Without a shape the picture is a label with the chord's name instead of a diagram.
    auto* name = qobject_cast<QLabel*>(named.picture());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Em");
    EXPECT_EQ(name->size(), QSize(54, 82));
    // The hidden label keeps its room.
    EXPECT_EQ(named.nowLabel()->palette().color(QPalette::WindowText).alpha(), 0);
    EXPECT_FALSE(named.nowLabel()->isHidden());
}

// Numbers the chords C0, C1 and so on by position, so no two spans in a list have the same name.
std::vector<ChordSpan> spansAt(const std::vector<std::pair<double, double>>& times) {
    std::vector<ChordSpan> out;
    for (const auto& [start, end] : times)
        out.push_back(
            {Seconds(start), Seconds(end), "C" + std::to_string(out.size()), std::nullopt, false});
    return out;
}

TEST(SlidingChordCards, TheNowCardGivesWayToTheNextAndPlayedChordsGo) {
    struct Card {
        std::size_t index;
        double x;
        bool isNow;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> spans;
        double time;
        double width;
        std::vector<Card> cards;
    };
    // The cases fit 90 points a second: a chord 1 s ahead stands at x = 90, one 0.5 s ahead at 45.
    // The now card rests at 0 until the next card comes closer than 78 points, then stays 78 ahead
    // of it: 45 − 78 = −33. A chord's end is exclusive, so at 0.5 s only the later chord has a
    // card. In the last case the second chord would stand at 10 × 90 = 900, exactly the width, and
    // is left out.
    for (const Case& c : std::vector<Case>{
             {"chords 0.5 s apart: the later one would stand 45 points on, so the now card is "
              "already 33 points left",
              {{0, 0.5}, {0.5, 1}},
              0,
              400,
              {{0, -33, true}, {1, 45, false}}},
             {"the later chord at its start", {{0, 0.5}, {0.5, 1}}, 0.5, 400, {{1, 0, true}}},
             {"before the first chord", {{1, 2}}, 0, 400, {{0, 90, false}}},
             {"after the last chord", {{0, 1}}, 1, 400, {}},
             {"in a gap", {{0, 1}, {3, 4}}, 2, 400, {{1, 90, false}}},
             {"played chords get no card", {{0, 1}, {1, 2}, {2, 3}}, 2.5, 400, {{2, 0, true}}},
             {"at or past the width no card", {{0, 10}, {10, 11}}, 0, 900, {{0, 0, true}}},
         }) {
        const auto placed = SlidingChords::cardsAt(spansAt(c.spans), Seconds(c.time), c.width);
        ASSERT_EQ(placed.size(), c.cards.size()) << c.what;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].index, c.cards[i].index) << c.what;
            // Positions come from multiplying times, so they are compared with a small tolerance.
            EXPECT_NEAR(placed[i].x, c.cards[i].x, 1e-9) << c.what;
            EXPECT_EQ(placed[i].isNow, c.cards[i].isNow) << c.what;
        }
    }
    // Invisible within a step of the right edge, 0.6 two steps from it.
    const auto fading = SlidingChords::cardsAt(spansAt({{1, 2}, {3.7, 4}}), Seconds(0), 400);
    ASSERT_EQ(fading.size(), 2u);
    EXPECT_DOUBLE_EQ(fading[0].opacity, 0.6);
    EXPECT_DOUBLE_EQ(fading[1].opacity, 0);
}

TEST(SyncedRows, TheCurrentRowIsWholeSungRowsFaintAndTheRestDimmed) {
    const QColor ink(250, 250, 250);
    const QColor faint(255, 255, 255, 140);
    const auto alpha = [&](std::optional<std::size_t> current, std::size_t row) {
        return SyncedSheet::rowColor(current, row, ink, faint).alphaF();
    };
    // With no current row nothing has been sung yet, so row 0 is dimmed like a row still to come
    // and not like a sung one.
    EXPECT_NEAR(alpha(std::nullopt, 0), 0.55, 0.01);
    EXPECT_EQ(SyncedSheet::rowColor(2, 2, ink, faint), ink);
    // A sung row takes the faint colour and scales its alpha: 0.6 × 140 / 255 is about 0.33.
    EXPECT_NEAR(alpha(2, 1), 0.6 * faint.alphaF(), 0.01);
    // rgb() leaves the alpha out, so this compares the hue alone and the alpha is checked above.
    EXPECT_EQ(SyncedSheet::rowColor(2, 1, ink, faint).rgb(), faint.rgb());
    EXPECT_NEAR(alpha(2, 3), 0.55, 0.01);
}

// Twelve lyric lines a second apart from 1 s, a chord on each, in a take of 16 s.
class SyncedLyrics : public TakesCardTest {
  protected:
    static constexpr std::size_t lineCount = 12;

    Take followedTake(Seconds latency = Seconds(0)) {
        const std::string file = "sung.wav";
        // Writes 8000 × 16 samples at 8000 a second, a real file of 16 s, because the playing
        // tests open and seek in it.
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / file,
                                   {std::vector<float>(8000 * 16, 0.05f)}, 8000);
        Take take(UUID::random(), file, "Sung", Date(std::chrono::seconds(2000)));
        take.latencyOffset = latency;
        std::vector<LyricLineTiming> timings;
        std::vector<ChordSpan> spans;
        const char* chords[] = {"C", "G", "Am", "F"};
        for (std::size_t i = 0; i < lineCount; ++i) {
            // Row i starts at second i + 1, so in the tests below a time of 3 s means row 2.
            const double start = 1.0 + static_cast<double>(i);
            // Each line has three words and so three word starts, and it ends 0.9 s after its
            // start. That leaves 0.1 s before the next line in which no line is being sung.
            timings.push_back({line(i),
                               Seconds(start),
                               Seconds(start + 0.9),
                               {Seconds(start), Seconds(start + 0.3), Seconds(start + 0.6)},
                               {true, true, true},
                               false});
            // The chords last the full second and so touch each other, unlike the lines. Four
            // names in turn over twelve lines give each name three times.
            spans.push_back(
                {Seconds(start), Seconds(start + 1), chords[i % 4], std::nullopt, false});
        }
        take.lyricTimeline = timings;
        take.chordTimeline = spans;
        // Stored in the song as well as returned, so the player finds under the same id the take
        // that a test passes to the view.
        changeSong([&](SongMeta& meta) {
            meta.takes.push_back(take);
            meta.follow = true;
        });
        return take;
    }
    // The timings and lyrics() both take their text from here, so each timing matches a line of
    // the lyrics.
    static std::string line(std::size_t i) { return "Line " + std::to_string(i) + " sung"; }
    static std::string lyrics() {
        std::string text;
        for (std::size_t i = 0; i < lineCount; ++i)
            text += line(i) + "\n";
        return text;
    }
    // With the default empty text the document has no chords, and then each of the take's chords
    // gets a card.
    LyricsPanel::Synced synced(const Take& take, const std::string& shapes = "") {
        return {take,
                lyrics(),
                ChordShapesDocument::parse(shapes),
                QColor(Qt::white),
                QColor(255, 255, 255, 140),
                &app->delegate().nowPlaying()};
    }
    // The size is fixed and the view shown and pumped before it is returned, so positions and
    // scroll ranges can be read at once. The caller owns the view.
    std::unique_ptr<SyncedLyricsView> show(const LyricsPanel::Synced& made) {
        auto view = std::make_unique<SyncedLyricsView>(made);
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, QColor(40, 30, 50));
        view->setPalette(palette);
        view->resize(520, 420);
        view->show();
        pump();
        return view;
    }
};

TEST_F(SyncedLyrics, OnlyChordsOfTheSongsShapesGetCardsAndNoneLeftMeansNoStrip) {
    const Take take = followedTake();
    struct Case {
        const char* shapes;
        std::size_t spans;
    };
    // An empty document filters nothing. C and G are two of the four names taken in turn, so half
    // of the twelve spans remain. E occurs nowhere in the take, so none do.
    for (const Case& c : std::vector<Case>{
             {"", lineCount},
             {"Capo: 0\n\n- C: x 3 2 0 1 0\n- G: 3 2 0 0 0 3\n", lineCount / 2},
             {"Capo: 0\n\n- E: 0 2 2 1 0 0\n", 0},
         }) {
        const auto spans = SyncedLyricsView::knownSpans(take, ChordShapesDocument::parse(c.shapes));
        EXPECT_EQ(spans.size(), c.spans) << c.shapes;
    }
    // With no card to show the strip is not created at all, while the sheet still has all its
    // rows.
    SyncedLyricsView plain(synced(take, "Capo: 0\n\n- E: 0 2 2 1 0 0\n"));
    EXPECT_EQ(plain.chords(), nullptr);
    EXPECT_EQ(plain.sheet()->rows().size(), lineCount);
}

TEST_F(SyncedLyrics, ATakeThePlayerIsNotOnReadsAsTimeZero) {
    const Take take = followedTake();
    // Chords 0.5 s apart from the start.
    Take close = take;
    close.chordTimeline =
        std::vector<ChordSpan>{{Seconds(0), Seconds(0.5), "C", std::nullopt, false},
                               {Seconds(0.5), Seconds(1), "G", std::nullopt, false}};
    // Nothing has been played, so the view has no time for this take and draws it at 0.
    auto view = show(synced(close));
    ASSERT_NE(view->chords(), nullptr);
    EXPECT_TRUE(view->chords()->isFollowing());
    EXPECT_TRUE(view->timeline().isRunning());
    EXPECT_GE(view->timeline().interval(), SyncedLyricsView::minimumInterval);
    const auto& cards = view->chords()->cards();
    // The cards are found by the index of their span. At time 0 the first chord is the current one
    // and the second is 0.5 s ahead, which gives −33 and 45.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards.at(0)->x(), -33);
    EXPECT_TRUE(cards.at(0)->isNow());
    EXPECT_EQ(cards.at(1)->x(), 45);
    EXPECT_EQ(view->chords()->height(), 114);
    // Before the first line no row is current, and every row is dimmed.
    EXPECT_EQ(view->sheet()->current(), std::nullopt);
    EXPECT_NEAR(view->sheet()->shownColor(0).alphaF(), 0.55, 0.01);
    // Hiding stops both the timeline and the strip, so a view off screen asks for no frames.
    view->hide();
    EXPECT_FALSE(view->timeline().isRunning());
    EXPECT_FALSE(view->chords()->isFollowing());
}

// The song player on the test's own sound server, paused on the followed take.
class SyncedLyricsPlaying : public SyncedLyrics {
  protected:
    NowPlayingModel& player() { return app->delegate().nowPlaying(); }
    // Plays the take and pauses it at a second of its file.
    void playPaused(const Take& take) {
        // The take has to be the player's current one for the view to read its time. Pausing then
        // keeps the position where at() puts it.
        takes().playTake(take, song(), false);
        pump();
        ASSERT_EQ(player().details().currentTake()->id, take.id);
        player().pause();
        pump();
    }
    void at(const Take& take, double second) {
        // The lines and chords are timed with the take's latency offset included and the player is
        // not, so it is taken off: second 3 with an offset of 0.25 seeks to 2.75.
        player().seek(Seconds(second) - take.latencyOffset);
        pump();
    }

    // As a member it is running before SetUp() begins.
    testsupport::PrivatePulseAudio server;
};

TEST_F(SyncedLyricsPlaying, AHandScrollHoldsTheSheetForThreeSeconds) {
    const Take take = followedTake();
    playPaused(take);
    // Before the first line at 1 s, so the view opens with no current row and the move to row 2 is
    // a real change.
    at(take, 0.5);
    auto view = show(synced(take));
    SyncedSheet& sheet = *view->sheet();
    // If all rows fitted into the view there would be nothing to scroll, and the checks below
    // would prove nothing.
    ASSERT_GT(sheet.verticalScrollBar()->maximum(), 0);
    // A time exactly at a row's start makes it current, and the sheet scrolls to it.
    at(take, 3);
    // Called by hand so that the sheet takes up the new time now, without waiting for the next
    // frame.
    view->follow();
    EXPECT_EQ(sheet.current(), 2u);
    EXPECT_EQ(sheet.scrollTarget(), sheet.scrollPosition(2));
    EXPECT_EQ(sheet.shownColor(2), QColor(Qt::white));

    // The user scrolls by hand; the next row two seconds on keeps the place.
    QWheelEvent wheel(QPointF(100, 100), sheet.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a real wheel event arrives. It marks the scroll as made by hand
    // and also stops the running animation.
    QApplication::sendEvent(sheet.viewport(), &wheel);
    ASSERT_TRUE(sheet.scrolledByHand());
    EXPECT_EQ(sheet.scrollTarget(), std::nullopt);
    const int kept = sheet.verticalScrollBar()->value();
    // 2 s are less than the 3 s hold, so the next change of row must leave the scroll position
    // alone.
    clock->advance(std::chrono::seconds(2));
    // Between one line's end and the next row's start the earlier row stays current.
    at(take, 4.95);
    // Row 3 was sung from 4 to 4.9 s and row 4 starts at 5 s. The current row still changes during
    // the hold; only the scrolling waits.
    view->follow();
    EXPECT_EQ(sheet.current(), 3u);
    EXPECT_EQ(sheet.scrollTarget(), std::nullopt);
    EXPECT_EQ(sheet.verticalScrollBar()->value(), kept);

    // More than three seconds after the hand scroll the sheet follows again.
    clock->advance(std::chrono::milliseconds(1100));
    // 2 + 1.1 = 3.1 s after the wheel event the hold is over, and the next change of row scrolls
    // again.
    at(take, 6);
    view->follow();
    EXPECT_EQ(sheet.current(), 5u);
    EXPECT_EQ(sheet.scrollTarget(), sheet.scrollPosition(5));

    // Shown again after it was gone: at the current row at once.
    view->hide();
    at(take, 9);
    view->show();
    // On showing, the sheet jumps to row 8, so the scroll bar is already at the target and no
    // animation is running.
    pump();
    EXPECT_EQ(sheet.current(), 8u);
    EXPECT_EQ(sheet.scrollTarget(), std::nullopt);
    EXPECT_EQ(sheet.verticalScrollBar()->value(), sheet.scrollPosition(8));
}

TEST_F(SyncedLyricsPlaying, AClickOnARowSeeksToItsStartLessTheFileOffset) {
    const Take take = followedTake(Seconds(0.25));
    playPaused(take);
    auto view = show(synced(take));
    QWidget* row = view->sheet()->rows()[1];
    // Row 1 starts at 2 s. The click is in the row's bottom left corner, so it checks that the row
    // responds there too and not only at its middle.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, row->height() - 2));
    pump();
    EXPECT_FALSE(player().isPlaying()) << "a click while paused does not start playback";
    // The engine counts in the file's own time, 2 − 0.25 = 1.75 s, while the details give the
    // take's time with the offset added back.
    EXPECT_NEAR(player().engine().currentTime().value(), 2 - 0.25, 1e-6);
    EXPECT_NEAR(player().details().currentTime(take.id)->value(), 2, 1e-6);
    EXPECT_FALSE(player().errorMessage());
}

TEST_F(SyncedLyricsPlaying, PictureOfTheSyncedLyricsUnderTheChordStrip) {
    const Take take = followedTake();
    playPaused(take);
    at(take, 3.1);
    // C and G have shapes and are drawn as diagrams. Am and F are listed without one, so their
    // cards show the name, and the picture contains both kinds.
    auto view = show(synced(take, "Capo: 2\n\n- C: x 3 2 0 1 0\n- G: 3 2 0 0 0 3\n- Am\n- F\n"));
    // Brings the strip and the sheet to the current time at once, so the picture does not catch a
    // scroll halfway.
    view->chords()->frame();
    view->sheet()->showCurrent();
    pump();
    testsupport::savePicture(view.get(), "synced-lyrics-under-the-chord-strip.png");
    // 3.1 s lies within row 2, sung from 3 to 3.9 s, so row 1 above it already has the faint
    // colour of a sung row.
    EXPECT_EQ(view->sheet()->current(), 2u);
    EXPECT_EQ(view->sheet()->shownColor(2), QColor(Qt::white));
    EXPECT_NEAR(view->sheet()->shownColor(1).alphaF(), 0.6 * 140 / 255.0, 0.01);
}

}  // namespace
}  // namespace cadrillo
