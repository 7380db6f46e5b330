// What the roll's canvases decide before they paint, as tables, and pixel probes of the
// note grid painted into an image.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>

#include "app/base/ManualClock.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollCanvas.h"
#include "app/roll/views/RollDrawing.h"
#include "app/roll/views/RollPlayhead.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using namespace RollDrawing;
using testsupport::ListHost;
using testsupport::MemoryDefaults;
using Kind = GridLine::Kind;

RollMetrics metrics(double length, double bar, double beat, double quarterWidth) {
    return RollMetrics(0, 127, length, bar, beat, quarterWidth, 12);
}

TEST(RollDrawing, LabelsNotesThatHaveRoom) {
    const PartNote e4(64, QuarterNotes(0), QuarterNotes(1), 64);
    struct Row {
        double width, height;
        bool labels;
        const char* expected;
    };
    // At 40 points wide "E4" fits, but with labels on the longer "E4 64" does not, and the note
    // then goes blank rather than fall back to the short name. 52 points are enough for the long
    // text and 29 too few for the short one; a row 10 points high gets no label even at 60 wide.
    const Row rows[] = {
        {40, 12, false, "E4"},   {40, 12, true, ""},  {60, 12, true, "E4 64"},
        {52, 12, true, "E4 64"}, {29, 12, false, ""}, {60, 10, true, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(noteLabel(e4, RollRect{0, 0, row.width, row.height}, row.labels),
                  QString::fromUtf8(row.expected))
            << row.width << " × " << row.height << (row.labels ? " labels on" : "");
}

TEST(RollDrawing, GridLinesNeverCloserThanSevenPoints) {
    struct Row {
        const char* what;
        RollMetrics m;
        double step;
        std::vector<Kind> kinds;  // of the lines over the first bar and the next line
    };
    // A kind of line is dropped when its spacing falls under 7 points. A step of 0.25 is 5 points
    // at 20 a quarter, so beats are the finest left; at 40 it is 10 points and divisions stay. At
    // 6 points a quarter beats are too close as well, and the five bar lines stand at quarters 0,
    // 4, 8, 12 and 16.
    const Row rows[] = {
        {"20 points a quarter, step 0.25: beats",
         metrics(16, 4, 1, 20),
         0.25,
         {Kind::bar, Kind::beat, Kind::beat, Kind::beat, Kind::bar}},
        {"40 points a quarter: divisions",
         metrics(16, 4, 1, 40),
         0.25,
         {Kind::bar, Kind::division, Kind::division, Kind::division, Kind::beat}},
        {"6 points a quarter: bars only",
         metrics(16, 4, 1, 6),
         0.25,
         {Kind::bar, Kind::bar, Kind::bar, Kind::bar, Kind::bar}},
    };
    for (const Row& row : rows) {
        const auto lines = gridLines(row.m, 0, 1000, row.step);
        std::vector<Kind> kinds;
        for (std::size_t i = 0; i < std::min<std::size_t>(5, lines.size()); ++i)
            kinds.push_back(lines[i].kind);
        EXPECT_EQ(kinds, row.kinds) << row.what;
    }
    // Past the part's end there are none; its end is included.
    const auto lines = gridLines(metrics(10, 4, 1, 6), 0, 1000, 0.25);
    // Stops here on an empty list, since back() needs at least one line. With bars of 4, a part of
    // 10 quarters has its last line at 8 because 12 is past the end; a part of 8 keeps the line on
    // its very end.
    ASSERT_FALSE(lines.empty());
    EXPECT_DOUBLE_EQ(lines.back().quarter, 8);
    EXPECT_DOUBLE_EQ(gridLines(metrics(8, 4, 1, 6), 0, 1000, 0.25).back().quarter, 8);
    // 205 / 40 is 5.125 quarters, and the first line is the step at or before it: 5, at 200
    // points, not 5.25, at 210.
    EXPECT_DOUBLE_EQ(gridLines(metrics(16, 4, 1, 40), 205, 1000, 0.25).front().quarter, 5);
}

TEST(RollDrawing, TheRulerNumbersBarsAsTheyNarrow) {
    struct Row {
        const char* what;
        RollMetrics m;
        std::vector<long long> numbered;  // counted from 1
        bool ticks;
    };
    // Numbers thin out until they have room. Bars 40 points wide are all numbered; at 24 points
    // every second one is, and at 12 points every fourth, so the numbers stand 48 points apart in
    // both. The ticks are gone once a beat is 6 points wide.
    const Row rows[] = {
        {"4/4 at 10 points", metrics(32, 4, 1, 10), {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"4/4 at 6 points", metrics(32, 4, 1, 6), {1, 3, 5, 7}, false},
        {"2/4 at 6 points", metrics(32, 2, 1, 6), {1, 5, 9, 13}, false},
    };
    for (const Row& row : rows) {
        std::vector<long long> numbered;
        bool ticks = false;
        for (const RulerBar& bar : rulerBars(row.m, 0, 2000)) {
            if (bar.numbered) numbered.push_back(bar.index + 1);
            ticks = ticks || bar.ticks;
        }
        EXPECT_EQ(numbered, row.numbered) << row.what;
        EXPECT_EQ(ticks, row.ticks) << row.what;
    }

    // A part of 10 quarters: lines at 0, 4, 8 and 12 quarters, numbers 1 to 3, no ticks
    // after 12.
    const auto bars = rulerBars(metrics(10, 4, 1, 10), 0, 2000);
    ASSERT_EQ(bars.size(), 4u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_DOUBLE_EQ(bars[i].x, 40.0 * double(i));
        EXPECT_EQ(bars[i].numbered, i < 3);
        EXPECT_EQ(bars[i].ticks, i < 3);
    }
}

TEST(RollDrawing, ACycleDragCoversWholeBeatsWithinThePart) {
    struct Row {
        const char* what;
        double a, b;
        TimeSignature meter;
        double length;
        std::optional<Cycle> expected;
    };
    // The ends may come in either order, and both move outward to a beat. A beat of 6/8 is half a
    // quarter, so 1.1 to 1.3 gives 1 to 1.5, where whole quarters would give 1 to 2. In 4/4, 14.5
    // to 20 opens to 14 and is cut at the part's 16; a drag that lies wholly at the end leaves no
    // cycle.
    const Row rows[] = {
        {"6/8 snaps to eighths", 1.2, 2.7, {6, 8}, 12, Cycle{1, 3}},
        {"6/8, inside one eighth", 1.1, 1.3, {6, 8}, 12, Cycle{1, 1.5}},
        {"4/4 snaps to quarters", 2.7, 1.2, {4, 4}, 16, Cycle{1, 3}},
        {"stops at the end", 14.5, 20, {4, 4}, 16, Cycle{14, 16}},
        {"entirely past the end", 16, 16, {4, 4}, 16, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(cycleOfDrag(row.a, row.b, row.meter, row.length), row.expected) << row.what;
}

TEST(RollDrawing, TagsAndMenusSitBesideThePointerAndInsideTheView) {
    EXPECT_EQ(helpTagOrigin({100, 200}), QPointF(114, 170));
    // The view starts away from 0, 0, so a result that ignored its origin would show. It reaches
    // to 1100 across and 700 down: the menus that had to move keep 200 points to the right edge or
    // 290 to the bottom, and the one with enough room stays at the pointer.
    const RollRect view{300, 100, 800, 600};
    EXPECT_EQ(toolMenuOrigin({1050, 150}, view), QPointF(900, 150)) << "50 from the right edge";
    EXPECT_EQ(toolMenuOrigin({400, 650}, view), QPointF(400, 410)) << "near the bottom";
    EXPECT_EQ(toolMenuOrigin({400, 150}, view), QPointF(400, 150));
}

TEST(RollDrawing, TheOverviewBoxIsTheVisiblePartOfTheContent) {
    const RollMetrics m = metrics(100, 4, 1, 10);  // 1000 points of content
    // The strip is a fifth as wide as the content, so 250 scales to 50 and 500 to 100. A viewport
    // of 2000 would scale to 400 and is held to the strip's 200.
    EXPECT_EQ(overviewBox(m, RollRect{250, 0, 500, 300}, 200), QRectF(50, 1, 100, 16));
    EXPECT_EQ(overviewBox(m, RollRect{0, 0, 2000, 300}, 200), QRectF(0, 1, 200, 16))
        << "never wider than the strip";
}

// The grid painted into an image the size of the viewport.
class RollCanvasPixels : public ::testing::Test {
  protected:
    QImage paint(const RollRect& viewport) {
        // The zoom gets the viewport first; then a new canvas, which is not shown, paints straight
        // into the image.
        roll.zoom().setViewport(viewport);
        QImage image(int(viewport.width), int(viewport.height), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        RollCanvas canvas(roll);
        QPainter painter(&image);
        canvas.paint(painter, viewport, QColor(40, 200, 120));
        return image;
    }
    static int brightness(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                   PartNote(64, QuarterNotes(1), QuarterNotes(1), 100)},
                  8};
    RollController roll{host, defaults, clock, false};
};

TEST_F(RollCanvasPixels, ProbesOfRowsNotesSelectionAndTheVeil) {
    roll.display().setShowKeyRows(false);
    const RollMetrics m = roll.zoom().metrics();
    const RollRect view{0, m.y(72), 600, 13 * 24};
    const QImage plain = paint(view);
    const auto rowY = [&](int pitch) { return int(m.y(pitch) - view.y + m.rowHeight / 2); };
    // Both probes have to be on bare rows, so x 200 must lie past the notes, which end at quarter
    // 2, and before the part's end at 8.
    EXPECT_LT(brightness(plain, 200, rowY(61)), brightness(plain, 200, rowY(62)))
        << "C# is a black key's row, darker than D's";
    const int end = int(8 * m.quarterWidth);
    EXPECT_LT(brightness(plain, end + 30, rowY(62)), brightness(plain, end - 30, rowY(62)))
        << "the veil past the part's end";
    const int inNote = int(0.5 * m.quarterWidth);
    EXPECT_GT(qGreen(plain.pixel(inNote, rowY(60))), 100) << "the note in the accent";

    host.setSelection({0});
    const QImage selected = paint(view);
    // The top pixel row of the first note. The picture without a selection is probed at the same
    // spot, so the white has to come from the selection and not from the note itself.
    const int edge = int(m.noteRect(host.notes()[0]).y - view.y);
    EXPECT_GT(qRed(selected.pixel(inNote, edge)), 200) << "the selected note's white outline";
    EXPECT_LT(qRed(plain.pixel(inNote, edge)), 100);
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

// A list host that plays while the test says so.
class PlayingHost : public ListHost {
  public:
    using ListHost::ListHost;
    bool isPlaying() const override { return on; }
    void setPlaying(bool value) {
        // Set before the signal, so a listener that asks isPlaying() from its slot gets the new
        // answer.
        on = value;
        emit playingChanged();
    }
    bool on = false;
};

TEST(RollPlayheadLayer, RunsOnlyWhilePlayingAndFollowsBySixteenths) {
    MemoryDefaults defaults;
    ManualClock clock;
    PlayingHost host{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)}, 64};
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    roll.audition().setFollow(true);
    RollPlayhead playhead(roll);
    EXPECT_FALSE(playhead.running());
    EXPECT_TRUE(playhead.isHidden());

    host.playing = 1;
    host.setPlaying(true);
    EXPECT_TRUE(playhead.running());
    EXPECT_FALSE(playhead.isHidden());
    host.playing = 16.5;  // 594 points: past 8 points before the right edge
    playhead.frame();
    ASSERT_TRUE(roll.zoom().scrollRequest());
    // The line is at 16.5 × 36 = 594 points in a view 600 wide, past the limit of 592, so the
    // request puts it 16 points from the left edge, at a scroll of 578.
    EXPECT_EQ(roll.zoom().scrollRequest()->x, 16.5 * 36 - 16);

    // The request is cleared by hand and nothing here carries it out, so the line is still past
    // the limit. What keeps the next frame quiet is that it falls in the same sixteenth.
    roll.zoom().setScrollRequest(std::nullopt);
    playhead.frame();
    EXPECT_FALSE(roll.zoom().scrollRequest()) << "the same sixteenth asks nothing again";

    host.setPlaying(false);
    EXPECT_FALSE(playhead.running());
    EXPECT_TRUE(playhead.isHidden()) << "the play line goes at once";
}

// Every symbol the roll's header, lane, tool menus and pointer shapes ask for is drawn.
TEST(RollSymbols, EverySymbolTheRollNamesIsDrawn) {
    std::vector<std::string_view> names{"scope",
                                        "speaker.wave.2",
                                        "speaker.slash",
                                        "chevron.up",
                                        "chevron.down",
                                        "arrow.uturn.backward",
                                        "arrow.uturn.forward",
                                        "clock.arrow.circlepath",
                                        "rectangle.compress.vertical",
                                        "square.grid.3x3",
                                        "square.grid.3x3.topleft.filled",
                                        "minus.magnifyingglass",
                                        "plus.magnifyingglass",
                                        "align.horizontal.left",
                                        "checkmark",
                                        "speedometer"};
    for (const auto& [tool, name] : EnumNames<RollTool>::cases)
        names.push_back(RollTools::facts(tool).symbolName);
    // A strip of them at a size people can judge, in the build folder.
    QImage strip(int(names.size()) * 40, 40, QImage::Format_ARGB32);
    strip.fill(QColor(30, 30, 30));
    QPainter painter(&strip);
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string_view name = names[index];
        const QImage image = SymbolIcons::symbol(name, 13, Qt::white, 2).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // Adds 1 for a pixel more than half opaque, so faint smoothed edges do not pass for a
        // drawn symbol.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 10) << name;
        painter.drawPixmap(int(index) * 40 + 4, 4, SymbolIcons::symbol(name, 32, Qt::white));
    }
    // Painting has to end before the image is saved. The picture is for looking at; no expectation
    // rests on it.
    painter.end();
    const std::filesystem::path folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    strip.save(QString::fromStdString((folder / "roll-symbols.png").string()));
}

}  // namespace
}  // namespace cadrillo
