/*
 * Checks the geometry and the edits of the follow lanes, where a take's chords and lyric lines are
 * drawn as blocks along time. The tests go from plain geometry (rows, blocks, the second under a
 * point) to presses and clicks, then to drops and edits of the selected chord. A drag names an
 * entry by its index in the shown lists, which can leave out stored chords, so the drop tests
 * compare the shown lists with the stored timeline. Edits come back as new values, and an empty
 * optional means there is nothing to store.
 */
#include <gtest/gtest.h>

#include "app/songtools/FollowLanesLayout.h"
#include "app/testing/FollowValues.h"

namespace cadrillo {
namespace {

using namespace FollowLanesLayout;

using testsupport::line;
using testsupport::span;

// Sets just the chord timeline; a test that depends on the tempo or the offsets sets them itself.
Take takeWith(std::vector<ChordSpan> chords) {
    Take take;
    take.chordTimeline = std::move(chords);
    return take;
}

// 10 s across 1000 points: a second is 100 points.
constexpr double width = 1000;
const Seconds duration(10);

TEST(FollowLanesLayout, RowsFollowWhatIsShownAndBlocksKeepTheirShape) {
    Lists both{{span(0, 1, "C")}, {line("one", 0, 2)}};
    EXPECT_EQ(both.lanes(), (std::vector<Lane>{Lane::chords, Lane::lyrics}));
    Lists lyricsAlone{{}, {line("one", 0, 2)}};
    EXPECT_EQ(lyricsAlone.lanes(), std::vector<Lane>{Lane::lyrics});
    // A lane is 16 points high and the next one starts 18 points down, so y = 20 falls in the
    // second row, which exists only when two lanes are shown.
    EXPECT_EQ(rowAt(5, 1), 0u);
    EXPECT_EQ(rowAt(20, 1), std::nullopt);
    EXPECT_EQ(rowAt(20, 2), 1u);
    EXPECT_EQ(rowAt(-1, 2), 0u) << "truncated toward zero, as a point just above the lanes";
    EXPECT_EQ(rowAt(-18, 2), std::nullopt);

    struct Case {
        const char* what;
        double start, end;
        std::size_t row;
        QRectF expected;
        bool labelled;
    };
    // A block is drawn one point narrower than its time, which leaves a gap before the next: 1 s
    // to 2 s spans 100 points and draws 99. A label needs at least 15 drawn points, so 1.16 s as
    // the end gets one and 1.15 s doesn't. Times outside the take are cut to its ends first, so -2
    // s to 12 s gives 1000 - 1 = 999.
    const Case cases[] = {
        {"one second", 1, 2, 0, {100, 0, 99, 16}, true},
        {"three points long", 1, 1.03, 1, {100, 18, 2, 16}, false},
        {"fifteen points drawn", 1, 1.16, 0, {100, 0, 15, 16}, true},
        {"fourteen points drawn", 1, 1.15, 0, {100, 0, 14, 16}, false},
        {"before the start and past the end", -2, 12, 0, {0, 0, 999, 16}, true},
    };
    for (const Case& c : cases) {
        const QRectF got = block(Seconds(c.start), Seconds(c.end), c.row, duration, width);
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-9) << c.what;
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-9) << c.what;
        EXPECT_EQ(got.height(), c.expected.height()) << c.what;
        EXPECT_EQ(showsLabel(got), c.labelled) << c.what;
    }
    // Taking the width as 1 gives 250 / 1 × 10 s = 2500 s; the result isn't cut to the duration.
    EXPECT_NEAR(secondAt(250, 0.5, duration).value(), 2500, 1e-9) << "a width below 1 counts as 1";
}

TEST(FollowLanesLayout, AChordIsGrabbedNearItsLeftEdgeAndALineAnywhere) {
    const Lists shown{{span(1, 3, "C"), span(3, 5, "G")}, {line("one", 2, 4), line("two", 4, 6)}};
    struct Case {
        const char* what;
        QPointF pressed;
        std::optional<Drag> expected;
    };
    // A chord is caught up to 8 points to either side of its start: G starts at 300, so 292 and
    // 305 catch it and 309 doesn't. A line is caught anywhere between its start and end, so 390,
    // or 3.9 s, takes the first line although the second starts just 10 points away. The drag
    // begins with an offset of zero.
    const Case cases[] = {
        {"on a chord's edge", {305, 9}, Drag{Lane::chords, 1, Seconds(0)}},
        {"8 points before it", {292, 9}, Drag{Lane::chords, 1, Seconds(0)}},
        {"9 points after it", {309, 9}, std::nullopt},
        {"mid-chord", {200, 9}, std::nullopt},
        {"inside a line", {390, 20}, Drag{Lane::lyrics, 0, Seconds(0)}},
        {"past every line", {700, 20}, std::nullopt},
        {"below the lanes", {300, 40}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grab(shown, c.pressed, width, duration), c.expected) << c.what;
    // The starts lie at 100 and 110 points, so a press at 105 is 5 points from both.
    const Lists close{{span(1, 1.1, "C"), span(1.1, 3, "G")}, {}};
    EXPECT_EQ(grab(close, {105, 5}, width, duration), (Drag{Lane::chords, 0, Seconds(0)}))
        << "the earlier chord wins a tie";
}

TEST(FollowLanesLayout, AClickSelectsTheChordUnderItAndPlaysFromItsStart) {
    const Lists shown{{span(1, 3, "C"), span(4, 5, "G")}, {line("one", 2, 4)}};
    struct Case {
        const char* what;
        QPointF at;
        std::optional<Selection> select;
        double from;
    };
    // Playing starts where the chord or line under the point starts, or at the clicked second when
    // nothing is there: 350 points on the line gives 2 s, in the chord gap 3.5 s. A selection
    // comes from chords alone; a line moves the playing position without selecting anything.
    const Case cases[] = {
        {"a chord", {250, 9}, Selection{Seconds(1), "C"}, 1},
        {"a gap between chords", {350, 9}, std::nullopt, 3.5},
        {"a line", {350, 20}, std::nullopt, 2},
        {"past the lines", {450, 20}, std::nullopt, 4.5},
        {"below the lanes", {450, 50}, std::nullopt, 4.5},
    };
    for (const Case& c : cases) {
        const Click got = click(shown, c.at, width, duration);
        EXPECT_EQ(got.select, c.select) << c.what;
        EXPECT_NEAR(got.from.value(), c.from, 1e-9) << c.what;
    }
}

TEST(FollowLanesLayout, ADroppedChordStartSnapsToHalfBeatsInTheStoredTimeline) {
    // At 120 bpm a half beat is 0.25 s, and the grid starts at 0.5 + 0.1 = 0.6 s, so 2.1 s is on
    // it (0.6 + 6 × 0.25). Without the latency offset the nearest step to 2.07 s would be 2.0 s.
    Take take = takeWith({span(0, 1, "C"), span(1, 1.5, "N"), span(1.5, 3, "G"), span(3, 4, "G")});
    take.bpm = MeterBPM(120);
    take.downbeatOffset = Seconds(0.5);
    take.latencyOffset = Seconds(0.1);
    // "N" is a chord the song doesn't know, so the lane shows C, G, G.
    const Lists shown{{span(0, 1, "C"), span(1.5, 3, "G"), span(3, 4, "G")}, {}};
    // Index 1 is G in the shown list but index 2 in the stored one, so the drop has to find the
    // stored chord by its value. The end of "N" moves along with G's start to keep the timeline
    // free of gaps, and both chords become fixed.
    const auto moved = droppedChords(take, shown, Drag{Lane::chords, 1, Seconds(0.57)});
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, (std::vector<ChordSpan>{span(0, 1, "C"), span(1, 2.1, "N", true),
                                              span(2.1, 3, "G", true), span(3, 4, "G")}))
        << "2.07 s lands on the half beat at 2.1 s; the hidden chord is the neighbour";
    // The preview snaps the same way but works on the shown chords: C still ends at 1 s, as the
    // hidden neighbour is what the drop resizes.
    EXPECT_EQ(preview(shown, Drag{Lane::chords, 1, Seconds(0.57)}, BeatGrid::forTake(take)).chords,
              (std::vector<ChordSpan>{span(0, 1, "C"), span(2.1, 3, "G", true), span(3, 4, "G")}));
    // An index past the end of the shown chords gives nothing to store.
    EXPECT_EQ(droppedChords(take, shown, Drag{Lane::chords, 3, Seconds(1)}), std::nullopt);
    const Lists gone{{span(1.6, 3, "G")}, {}};
    EXPECT_EQ(droppedChords(take, gone, Drag{Lane::chords, 0, Seconds(1)}), std::nullopt)
        << "a chord no longer stored saves nothing";

    // Two stored chords are equal here, so the value alone can't tell them apart; the first match
    // moves and the second keeps its start.
    const Take twins = takeWith({span(0, 1, "C"), span(1, 2, "G"), span(1, 2, "G")});
    const auto first =
        droppedChords(twins, {{span(1, 2, "G")}, {}}, Drag{Lane::chords, 0, Seconds(0.5)});
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[1].start, Seconds(1.5));
    EXPECT_EQ((*first)[2].start, Seconds(1));
}

// The words carry times of their own, so they have to shift by the same amount as the line's
// start: 1 and 1.5 become 1.5 and 2.
TEST(FollowLanesLayout, ADroppedLineMovesWithItsWordsAndComesBackFixed) {
    LyricLineTiming one = line("one", 1, 2);
    one.words = {Seconds(1), Seconds(1.5)};
    const Lists shown{{}, {one, line("two", 3, 4)}};
    const auto moved = droppedLines(shown, Drag{Lane::lyrics, 0, Seconds(0.5)});
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)[0].start, Seconds(1.5));
    EXPECT_EQ((*moved)[0].words, (std::vector<Seconds>{Seconds(1.5), Seconds(2)}));
    EXPECT_TRUE((*moved)[0].fixed);
    const auto back = droppedLines(shown, Drag{Lane::lyrics, 0, Seconds(0)});
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].start, Seconds(1));
    EXPECT_TRUE((*back)[0].fixed) << "there and back still counts as placed by hand";
    // An index past the last line and a drag that belongs to the chord lane both give nothing to
    // store.
    EXPECT_EQ(droppedLines(shown, Drag{Lane::lyrics, 2, Seconds(1)}), std::nullopt);
    EXPECT_EQ(droppedLines(shown, Drag{Lane::chords, 0, Seconds(1)}), std::nullopt);
}

TEST(FollowLanesLayout, TheSongsNamedChordsDecideWhatShowsAndWhatTheBarOffers) {
    const Take take = takeWith({span(0, 1, "Am"), span(1, 2, "X9"), span(2, 3, "C")});
    // The list repeats C and ends with an empty entry, and "X9" isn't in it. Offered names keep
    // the document's order, with the repeat and the empty entry left out. Sus has no frets, so it
    // is offered but has no shape text.
    const auto named = ChordShapesDocument::parse("- C: x32010\n- Am: x02210\n- Sus\n- C\n- \n");
    EXPECT_EQ(displayed(take, "", named).chords,
              (std::vector<ChordSpan>{span(0, 1, "Am"), span(2, 3, "C")}));
    EXPECT_EQ(offeredNames(named, displayed(take, "", named).chords),
              (std::vector<std::string>{"C", "Am", "Sus"}));
    EXPECT_EQ(shapeText(named, "C"), "x 3 2 0 1 0");
    EXPECT_EQ(shapeText(named, "Sus"), std::nullopt);

    const auto none = ChordShapesDocument::parse("Tuning: E A D G B E\n");
    const auto all = displayed(take, "", none).chords;
    EXPECT_EQ(all.size(), 3u) << "a song without chords shows every chord";
    // With no named chords the offer comes from the chords passed in, each name once in order of
    // first appearance.
    EXPECT_EQ(offeredNames(none, {span(0, 1, "C"), span(1, 2, "G"), span(2, 3, "C")}),
              (std::vector<std::string>{"C", "G"}));
}

TEST(FollowLanesLayout, EditsOfTheSelectedChordStoreTheTimelineAndMoveTheSelection) {
    const auto shapes = ChordShapesDocument::parse("- G: 320003\n- Em\n");
    const Take take = takeWith({span(0, 2, "C"), span(2, 4, "D")});
    const ChordSpan d = span(2, 4, "D");

    // The new chord keeps D's times, takes its shape from the document and is marked fixed. The
    // selection follows the new name, since a selection is a start and a name.
    Edit changed = change(take, d, "G", shapes);
    ChordSpan g = span(2, 4, "G", true);
    g.shape = "3 2 0 0 0 3";
    EXPECT_EQ(changed.chords, (std::vector<ChordSpan>{span(0, 2, "C"), g}));
    EXPECT_EQ(changed.selected, (Selection{Seconds(2), "G"}));

    // Adding splits the chord at its middle, (2 + 4) / 2 = 3 s, and selects the second half. D
    // isn't in the document, so neither half gets a shape.
    Edit halves = addAfter(take, d, "D", shapes);
    EXPECT_EQ(halves.chords, (std::vector<ChordSpan>{span(0, 2, "C"), span(2, 3, "D", true),
                                                     span(3, 4, "D", true)}));
    EXPECT_EQ(halves.selected, (Selection{Seconds(3), "D"}));

    // The chord before takes over the removed time, so C now runs to 4 s and is fixed.
    Edit removed = remove(take, d);
    EXPECT_EQ(removed.chords, (std::vector<ChordSpan>{span(0, 4, "C", true)}));
    EXPECT_EQ(removed.selected, std::nullopt);

    // A chord that isn't in the timeline stores nothing, yet change and addAfter still work out
    // the selection from the chord passed in: 5 s, and the middle 5.5 s.
    const ChordSpan gone = span(5, 6, "E");
    EXPECT_EQ(change(take, gone, "G", shapes).chords, std::nullopt);
    EXPECT_EQ(change(take, gone, "G", shapes).selected, (Selection{Seconds(5), "G"}));
    EXPECT_EQ(addAfter(take, gone, "G", shapes).selected, (Selection{Seconds(5.5), "G"}));
    EXPECT_EQ(remove(take, gone).chords, std::nullopt);
}

}  // namespace
}  // namespace cadrillo
