/*
 * Checks the conversions between musical values and screen points for a note roll and an on-screen
 * keyboard. RollMetrics maps pitch to a row and time to x in both directions, derives note
 * rectangles from that and finds the note under a point; RollRows replaces the full pitch range
 * with a short list of rows. KeyboardLayout places keys and turns a touch into a pitch and a
 * velocity. Expected values are written as plain numbers, so a change of margin, limit or edge
 * rule shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/editing/KeyboardLayout.h"
#include "core/editing/RollMetrics.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::makePartNote;
using Zone = RollMetrics::Zone;
using Hit = RollMetrics::Hit;

namespace {

// Rows 21 ... 108 (a piano), 12 points high; 40 points a quarter; 16 quarters.
RollMetrics pianoRoll() {
    return RollMetrics(21, 108, 16, 4, 1, 40, 12);
}

}  // namespace

TEST(RollMetrics, RowsAndPositions) {
    const auto m = pianoRoll();
    // Rows count down from the highest pitch: 108 - 21 + 1 makes 88 rows, and pitch 60 is row 108
    // - 60 = 48, whose top is 48 * 12 = 576.
    EXPECT_EQ(m.rowCount(), 88);
    EXPECT_EQ(m.row(108), 0);
    EXPECT_EQ(m.row(60), 48);
    EXPECT_EQ(m.y(60), 576);
    EXPECT_EQ(m.contentSize(), (RollSize{640, 1056}));
    EXPECT_EQ(RollMetrics(21, 108, 0.25, 4, 1, 40, 12).contentSize().width, 40)
        << "at least a quarter";
    EXPECT_EQ(m.x(QuarterNotes(1.5)), 60);
    EXPECT_EQ(m.quarter(60), QuarterNotes(1.5));
    // Converting back from points limits the result to the roll, so a drag past either side gives
    // 0 or the full 16 quarters.
    EXPECT_EQ(m.quarter(-10), QuarterNotes(0));
    EXPECT_EQ(m.quarter(1e6), QuarterNotes(16));

    EXPECT_EQ(m.pitch(0), 108);
    EXPECT_EQ(m.pitch(576 + 11.9), 60);
    EXPECT_EQ(m.pitch(-1), 108) << "above the top";
    EXPECT_EQ(m.pitch(1e9), 21) << "far below the last row";
    // NaN fails ordinary comparisons and can't safely become a row index, so it needs an answer of
    // its own: the top row.
    EXPECT_EQ(m.pitch(std::nan("")), 108);
    EXPECT_EQ(m.pitches(62, 59), (std::vector<int>{62, 61, 60, 59}));
    EXPECT_TRUE(m.pitches(59, 62).empty());

    auto collapsed = m;
    // With a row list, a pitch that has no row borrows the nearest one: 61 uses row 1, the row of
    // 60. The pitches call works differently and returns just listed pitches inside the range, so
    // 70 down to 58 gives 64 and 60.
    collapsed.collapsed = RollRows{{64, 60, 55}};
    EXPECT_EQ(collapsed.rowCount(), 3);
    EXPECT_EQ(collapsed.row(61), 1);
    EXPECT_EQ(collapsed.y(55), 24);
    EXPECT_EQ(collapsed.pitch(13), 60);
    EXPECT_EQ(collapsed.pitch(-40), 64);
    EXPECT_EQ(collapsed.pitch(400), 55);
    EXPECT_EQ(collapsed.pitches(70, 58), (std::vector<int>{64, 60}));
    EXPECT_EQ(collapsed.contentSize().height, 36);
    EXPECT_NE(collapsed, m);
}

TEST(RollRows, NearestAndBuilt) {
    const RollRows rows{{64, 60, 55}};
    EXPECT_EQ(rows.nearestRow(60), 1);
    EXPECT_EQ(rows.nearestRow(61), 1) << "60 is nearer than 64";
    EXPECT_EQ(rows.nearestRow(62), 0) << "a tie goes to the first";
    EXPECT_EQ(rows.nearestRow(0), 2);
    EXPECT_EQ(RollRows{}.nearestRow(60), 0);
    EXPECT_EQ(rows.pitchAt(-3), 64);
    EXPECT_EQ(rows.pitchAt(9), 55);

    const std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(67, 1, 1),
                                      makePartNote(60, 2, 1), makePartNote(48, 3, 1)};
    // With true, the distinct pitches of the notes become the rows, highest first, and the
    // repeated 60 appears once. Without notes it falls back to the full range, so the roll is
    // never left without rows.
    EXPECT_EQ(RollRows::build(notes, true, 21, 108), (std::vector<int>{67, 60, 48}));
    EXPECT_EQ(RollRows::build({}, true, 60, 62), (std::vector<int>{62, 61, 60}));
    EXPECT_EQ(RollRows::build(notes, false, 60, 62), (std::vector<int>{62, 61, 60}));
    EXPECT_EQ(RollRows::build(notes, false, 60, 50), (std::vector<int>{60}))
        << "highest below lowest";
}

TEST(RollMetrics, NoteRectangles) {
    const auto m = pianoRoll();
    // A length of 0.05 would be 2 points wide and is raised to 3. The height is the row's 12 less
    // 1, centred by starting half a point down at 576.5.
    EXPECT_EQ(m.noteRect(makePartNote(60, 1, 0.05)), (RollRect{40, 576.5, 3, 11}));
    EXPECT_EQ(m.noteRect(makePartNote(108, 0, 2)), (RollRect{0, 0.5, 80, 11}));
    auto thin = RollMetrics(21, 108, 16, 4, 1, 40, 2);
    EXPECT_EQ(thin.noteRect(makePartNote(108, 0, 1)).height, 2) << "never below 2 points";
}

TEST(RollMetrics, HitTest) {
    const auto m = pianoRoll();
    // A note 100 points wide at x 40 ... 140 on the row of 60 (y 576.5 ... 587.5).
    const std::vector<PartNote> notes{makePartNote(60, 1, 2.5)};
    const double y = 580;
    struct Case {
        const char* what;
        std::vector<PartNote> notes;
        bool generous;
        RollPoint point;
        std::optional<Hit> hit;
    };
    // Plain and generous cases differ in reach and in zone width. A point 10 points inside the
    // left edge is in the start zone when generous (x 50), but in the body when not, as with the
    // second overlapping note, which begins at x 80.
    const Case cases[] = {
        {"5 points from the right end", notes, false, {135, y}, Hit{0, Zone::end}},
        {"5 points from the left end", notes, false, {45, y}, Hit{0, Zone::start}},
        {"the middle", notes, false, {90, y}, Hit{0, Zone::body}},
        {"the left edge belongs", notes, false, {40, y}, Hit{0, Zone::start}},
        {"the right edge does not", notes, false, {140, y}, std::nullopt},
        {"above the row", notes, false, {90, 576}, std::nullopt},
        {"generous: 4 points past the end", notes, true, {143, y}, Hit{0, Zone::end}},
        {"generous: 4 points before the start", notes, true, {36.5, y}, Hit{0, Zone::start}},
        {"generous: 6 points above", notes, true, {90, 570.5}, Hit{0, Zone::body}},
        {"generous: 6 points below", notes, true, {90, 593.4}, Hit{0, Zone::body}},
        {"generous: 7 points above", notes, true, {90, 569.4}, std::nullopt},
        {"generous: the wider start zone", notes, true, {50, y}, Hit{0, Zone::start}},
        {"narrow note: no start zone, first two thirds body",
         {makePartNote(60, 1, 0.5)},  // 20 points
         false,
         {41, y},
         Hit{0, Zone::body}},
        {"narrow note: last third end",
         {makePartNote(60, 1, 0.5)},
         false,
         {54, y},
         Hit{0, Zone::end}},
        {"the later of two overlapping notes",
         {makePartNote(60, 1, 2), makePartNote(60, 2, 2)},
         false,
         {90, y},
         Hit{1, Zone::body}},
        {"no notes", {}, true, {90, y}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.hitTest(c.notes, c.generous, c.point), c.hit) << c.what;
    // Rows 24 points high or more get no taller when generous.
    const RollMetrics tall(21, 108, 16, 4, 1, 40, 30);
    // The rectangle starts half a point below the row's top, so 0.4 lies in the gap above it and
    // must miss even when generous.
    EXPECT_EQ(tall.hitTest(notes, true, {90, tall.y(60) + 0.4}), std::nullopt);
}

TEST(KeyboardLayout, TwoOctaves) {
    const auto k = KeyboardLayout::make(48, 2, 280, 100);
    // Fourteen white keys share 280 points, 20 each. Black keys follow the white ones in the list,
    // so a caller drawing in list order paints them on top.
    ASSERT_EQ(k.keys.size(), 24u);
    const auto whites =
        std::count_if(k.keys.begin(), k.keys.end(), [](const auto& key) { return !key.isBlack; });
    EXPECT_EQ(whites, 14);
    for (std::size_t i = 0; i < 14; ++i)
        EXPECT_FALSE(k.keys[i].isBlack) << "white keys first";
    EXPECT_EQ(k.keys[0], (KeyboardLayout::Key{48, false, 0, 0, 20, 100}));
    EXPECT_EQ(k.keys[13].pitch, 71);
    // The first black key (49) is centred on the line after the first white key.
    EXPECT_EQ(k.keys[14], (KeyboardLayout::Key{49, true, 20 - 6, 0, 12, 60}));
    EXPECT_EQ(k.keys[23].pitch, 70);

    // Key 49 covers x 14 to 26 and y down to 60. At x 16 the height alone decides between 49 and
    // 48, while x 10 is left of the black key.
    EXPECT_EQ(k.keyAt(16, 30), 49) << "a black key wins over the white key under it";
    EXPECT_EQ(k.keyAt(16, 80), 48) << "below the black key";
    EXPECT_EQ(k.keyAt(10, 30), 48);
    EXPECT_EQ(k.keyAt(20, 80), 50) << "the left edge belongs to the key";
    EXPECT_EQ(k.keyAt(279.9, 100), 71) << "the bottom edge belongs too";
    EXPECT_EQ(k.keyAt(280, 50), std::nullopt);
    EXPECT_EQ(k.keyAt(10, -1), std::nullopt);

    const auto top = KeyboardLayout::make(120, 1, 70, 50);
    std::vector<int> pitches;
    for (const auto& key : top.keys)
        pitches.push_back(key.pitch);
    // An octave from 120 would run to 131, but pitches stop at 127, leaving 8 keys instead of 12.
    EXPECT_EQ(pitches, (std::vector<int>{120, 122, 124, 125, 127, 121, 123, 126}));
    EXPECT_EQ(KeyboardLayout::make(48, 0, 70, 50).keys.size(), 12u) << "at least one octave";
}

TEST(KeyboardLayout, VelocityFromTheTouch) {
    EXPECT_EQ(KeyboardLayout::velocityAt(0, 100), 40);
    EXPECT_EQ(KeyboardLayout::velocityAt(-5, 100), 40);
    // Velocity rises in a line from 40 at the top to 127 at the bottom: 40 + 87 * 0.5 = 83.5.
    // Touches outside the key take the nearer end.
    EXPECT_EQ(KeyboardLayout::velocityAt(50, 100), 84) << "83.5 rounds up";
    EXPECT_EQ(KeyboardLayout::velocityAt(100, 100), 127);
    EXPECT_EQ(KeyboardLayout::velocityAt(150, 100), 127);
    EXPECT_EQ(KeyboardLayout::velocityAt(0.5, 1), 84) << "a height of 1 or less: y itself";
    EXPECT_EQ(KeyboardLayout::velocityAt(std::nan(""), 100), 40);
}
