/*
 * These checks pin down how a newly computed chord and lyric timeline is combined with a stored
 * one, and how single edits to either change it. The mark that links the two halves is the fixed
 * flag: edits set it on what they change, and merging keeps stored entries that carry it while the
 * rest gives way to the new result. The later tests take the lane edits, start moves and line
 * shifts one by one, with the limits that keep spans and lines from running into each other.
 * Inputs are small hand-made values and results are mostly compared whole, so an unexpected change
 * in a neighbour fails too.
 */
#include <gtest/gtest.h>

#include "core/follow/FollowMerge.h"

namespace cadrillo {
namespace {

using Spans = std::vector<ChordSpan>;

// The flag defaults to false, so an expected span has to say true wherever an edit or a merge
// should leave a fixed one.
ChordSpan span(double start, double end, const char* chord, bool fixed = false) {
    return {Seconds(start), Seconds(end), chord, std::nullopt, fixed};
}

// Start is passed separately and is not derived from the words, so a caller has to keep the two in
// step. The words list must not be empty, because its last element is read to find the end.
LyricLineTiming timing(const char* line, double start, std::vector<double> words,
                       bool fixed = false) {
    LyricLineTiming t;
    t.line = line;
    t.start = Seconds(start);
    for (double w : words)
        t.words.emplace_back(w);
    // A line built with the words 10, 10.5 and 11 ends at 11.3. Several expectations below rest on
    // this 0.3 s, such as where an inserted line may begin.
    t.end = t.words.back() + Seconds(0.3);
    t.heard.assign(t.words.size(), true);
    t.fixed = fixed;
    return t;
}

TEST(FollowMerge, FixedSpansSurviveANewFollow) {
    struct Case {
        const char* name;
        Spans fresh, old, merged;
    };
    // The case with two fixed spans shows the length limit. A new 0 to 5 minus 1 to 2 and 2.1 to
    // 4.95 leaves 0 to 1, 2 to 2.1 and 4.95 to 5. The middle piece of 0.1 s stays, the last one of
    // 0.05 s is dropped. The first case applies the same limit to a whole new span, 4 to 4.05.
    const Case cases[] = {
        {"no old spans: sorted, short pieces dropped",
         {span(2, 4, "G"), span(0, 2, "C"), span(4, 4.05, "D")},
         {},
         {span(0, 2, "C"), span(2, 4, "G")}},
        {"no new spans: the fixed old ones",
         {},
         {span(0, 1, "C", true), span(1, 2, "D")},
         {span(0, 1, "C", true)}},
        {"an old span without the mark never survives",
         {span(0, 1, "C")},
         {span(3, 4, "D")},
         {span(0, 1, "C")}},
        {"a new span inside a fixed one disappears",
         {span(1, 2, "G")},
         {span(0, 3, "Am", true)},
         {span(0, 3, "Am", true)}},
        {"a new span over a fixed one is cut around it",
         {span(0, 6, "G")},
         {span(2, 3, "Am", true)},
         {span(0, 2, "G"), span(2, 3, "Am", true), span(3, 6, "G")}},
        {"cut by two fixed spans, with pieces of exactly and under 0.1 s",
         {span(0, 5, "G")},
         {span(1, 2, "Am", true), span(2.1, 4.95, "F", true)},
         {span(0, 1, "G"), span(1, 2, "Am", true), span(2, 2.1, "G"), span(2.1, 4.95, "F", true)}},
        {"equal starts: the new piece before the fixed span",
         {span(2, 3, "G")},
         {span(2, 2.5, "Am", true)},
         {span(2, 2.5, "Am", true), span(2.5, 3, "G")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowMerge::merge(c.fresh, c.old), c.merged) << c.name;

    // Touching spans from the same start keep the new piece first.
    const auto tied = FollowMerge::merge({span(0, 1, "C")}, {span(0, 0, "X", true)});
    // The fixed span 0 to 0 has no length, so it takes no time away from the new one and both
    // remain. The size is asserted first because the next line indexes the result.
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0].chord, "C");
}

TEST(FollowMerge, MatchesLinesIgnoringCasePunctuationAndNumberSpelling) {
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each pair holds the index in the first list, then the index in the second. A line without a
    // partner, like the third here, is simply absent.
    EXPECT_EQ(FollowMerge::matchLines({"Hello, World!", "I have 3 cats", "new line"},
                                      {"hello world", "I have three cats"}),
              (Pairs{{0, 0}, {1, 1}}));
    // Matches may not cross. "a" and "b" have swapped places, so just one of them can pair up
    // beside "c", and the expected choice is "b", at 1 in the first list and 0 in the second.
    EXPECT_EQ(FollowMerge::matchLines({"a", "b", "c"}, {"b", "a", "c"}), (Pairs{{1, 0}, {2, 2}}));
    EXPECT_EQ(FollowMerge::matchLines({"x"}, {"y"}), Pairs{});
    EXPECT_EQ(FollowMerge::matchLines({}, {"y"}), Pairs{});

    // Only fixed old lines replace new ones.
    const std::vector<LyricLineTiming> fresh{
        timing("One line", 1, {1, 1.5}), timing("Two lines", 4, {4, 4.5}), timing("Three", 8, {8})};
    // Both old lines match a new one by text, but the second lacks the mark, so its new timing at
    // 4 s stands instead of the stored 3 s.
    const std::vector<LyricLineTiming> old{timing("one line!", 0.5, {0.5, 0.9}, true),
                                           timing("two lines", 3, {3, 3.4})};
    const auto merged = FollowMerge::mergeLyrics(fresh, old);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], old[0]);
    EXPECT_EQ(merged[1], fresh[1]);
    EXPECT_EQ(merged[2], fresh[2]);
}

TEST(FollowMerge, LyricTimingsFollowAnEditedText) {
    const std::vector<LyricLineTiming> stored{timing("First line here", 10, {10, 10.5, 11}),
                                              timing("Second line", 20, {20, 20.5})};
    // Without stored timings there is nothing to lay the text out against, so the result is empty
    // rather than guessed from 0.
    EXPECT_TRUE(FollowMerge::lyricTimings({}, "Some\nlines").empty());
    // A heading and blank lines are not lyric lines, so this text has none to time.
    EXPECT_TRUE(FollowMerge::lyricTimings(stored, "[Chorus]\n\n").empty());

    // An inserted line shares the gap by word length; a matched line keeps its stored text.
    auto laid =
        FollowMerge::lyricTimings(stored, "FIRST line here.\na bb ccc\nSecond line\nthe end");
    ASSERT_EQ(laid.size(), 4u);
    EXPECT_EQ(laid[0], stored[0]);
    EXPECT_EQ(laid[2], stored[1]);
    const auto& inserted = laid[1];
    EXPECT_EQ(inserted.line, "a bb ccc");
    // The gap runs from 11.3 to 20, which is 8.7 s. The words have 1, 2 and 3 letters, 6 in all,
    // so the second starts after one sixth of the gap, at 12.75, and the third after three sixths,
    // at 15.65.
    const double gapStart = stored[0].end.value(), room = 20 - gapStart;
    ASSERT_EQ(inserted.words.size(), 3u);
    EXPECT_DOUBLE_EQ(inserted.words[0].value(), gapStart);
    EXPECT_NEAR(inserted.words[1].value(), gapStart + room / 6, 1e-9);
    EXPECT_NEAR(inserted.words[2].value(), gapStart + room / 2, 1e-9);
    EXPECT_NEAR(inserted.end.value(), 20, 1e-9);
    // Times worked out this way are neither heard nor fixed, so a later merge with a new follow
    // does not hold on to them.
    EXPECT_EQ(inserted.heard, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(inserted.fixed);
    // An appended line gets 3 s.
    EXPECT_EQ(laid[3].start, stored[1].end);
    EXPECT_NEAR((laid[3].end - laid[3].start).value(), 3, 1e-9);

    // No line matches: all share 0 to 3 s a line, by word weight.
    laid = FollowMerge::lyricTimings(stored, "xx yy\nzz");
    // Two lines share 0 to 6 s. All three words have two letters, so each gets 2 s and they start
    // at 0, 2 and 4.
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_EQ(laid[0].start, Seconds(0));
    EXPECT_NEAR(laid[0].words[1].value(), 2, 1e-9);
    EXPECT_NEAR(laid[1].start.value(), 4, 1e-9);
    EXPECT_NEAR(laid[1].end.value(), 6, 1e-9);

    // Lines before the first matched one end where it starts, reaching back 3 s each.
    laid = FollowMerge::lyricTimings(stored, "new\nFirst line here");
    EXPECT_NEAR(laid[0].start.value(), 7, 1e-9);
    EXPECT_NEAR(laid[0].end.value(), 10, 1e-9);
    laid = FollowMerge::lyricTimings({timing("late", 2, {2})}, "new\nnewer\nlate");
    // Two lines would reach back 6 s, but "late" starts at 2, so they share the 2 s that exist
    // instead of starting below 0.
    EXPECT_NEAR(laid[0].start.value(), 0, 1e-9);
    EXPECT_NEAR(laid[1].end.value(), 2, 1e-9);
}

TEST(FollowMerge, KnownChords) {
    const Spans spans{span(0, 1, "C"), span(1, 2, "H7"), span(2, 3, "G")};
    // An empty list of known chords means no filtering, not that every span is unknown.
    EXPECT_EQ(FollowMerge::knownChords(spans, {}), spans);
    // Filtering leaves a hole where H7 was: the spans around it keep their times and do not grow
    // into 1 to 2.
    EXPECT_EQ(FollowMerge::knownChords(spans, {"C", "G", "D"}),
              (Spans{span(0, 1, "C"), span(2, 3, "G")}));
    EXPECT_TRUE(FollowMerge::knownChords(spans, {"E"}).empty());
}

TEST(FollowMerge, LaneEdits) {
    // The spans touch, and the outer two have the same chord. That is what makes removing the
    // middle one join all three.
    const Spans three{span(0, 2, "C"), span(2, 4, "G"), span(4, 6, "C")};
    struct Case {
        const char* name;
        Spans result, expected;
    };
    const std::optional<std::string> shape = "x32010";
    // A changed span comes back fixed, which is what lets it survive the next merge, while
    // untouched ones keep their flag. Splitting 0 to 2 cuts at the middle, so C keeps 0 to 1 and F
    // gets 1 to 2, both fixed. Removing a span gives its time to a touching neighbour, and with
    // gaps on both sides nobody takes it. An index outside the list returns the spans as they
    // were.
    const Case cases[] = {
        {"set chord",
         FollowMerge::setChord(three, 1, "Am", shape),
         {span(0, 2, "C"), {Seconds(2), Seconds(4), "Am", shape, true}, span(4, 6, "C")}},
        {"set chord clears the shape",
         FollowMerge::setChord({{Seconds(0), Seconds(1), "C", shape}}, 0, "D", {}),
         {span(0, 1, "D", true)}},
        {"split",
         FollowMerge::splitSpan(three, 0, "F", std::nullopt),
         {span(0, 1, "C", true), span(1, 2, "F", true), span(2, 4, "G"), span(4, 6, "C")}},
        {"remove between touching spans of one chord joins all three",
         FollowMerge::removeSpan(three, 1),
         {span(0, 6, "C", true)}},
        {"remove the first: the next one takes its start",
         FollowMerge::removeSpan(three, 0),
         {span(0, 4, "G", true), span(4, 6, "C")}},
        {"remove the last: the previous one takes its end",
         FollowMerge::removeSpan(three, 2),
         {span(0, 2, "C"), span(2, 6, "G", true)}},
        {"remove after a gap: the following one takes its start",
         FollowMerge::removeSpan({span(0, 1, "C"), span(2, 3, "G"), span(3, 4, "D")}, 1),
         {span(0, 1, "C"), span(2, 4, "D", true)}},
        {"remove between gaps changes nothing else",
         FollowMerge::removeSpan({span(0, 1, "C"), span(2, 3, "G"), span(4, 5, "D")}, 1),
         {span(0, 1, "C"), span(4, 5, "D")}},
        {"an index outside the list", FollowMerge::removeSpan(three, 3), three},
        {"a negative index", FollowMerge::setChord(three, -1, "Am", shape), three},
        {"split outside", FollowMerge::splitSpan(three, 7, "Am", shape), three},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(FollowMerge, MoveStartStaysWithinItsBounds) {
    // The first two spans touch at 2, and a gap from 4 to 5 lies before the third, so index 1
    // drags its neighbour along and index 2 does not.
    const Spans spans{span(0.05, 2, "C"), span(2, 4, "G"), span(5, 6, "D")};
    struct Case {
        const char* name;
        std::ptrdiff_t index;
        std::optional<BeatGrid> grid;
        double time;
        Spans expected;
    };
    // The limits by number: the first start can reach 0 at the low end and 1.9 at the high end,
    // 0.1 s before its end at 2. The second cannot go below 0.15, which leaves 0.1 s of the first.
    // Without a grid 1.2345 becomes 1.235, in whole milliseconds. With a beat every 0.5 s the half
    // beats are 0.25 s apart, so 5.3 goes to 5.25.
    const Case cases[] = {
        {"first span: not before 0", 0, {}, -1, {span(0, 2, "C", true), spans[1], spans[2]}},
        {"first span: not within 0.1 s of its end",
         0,
         {},
         5,
         {span(1.9, 2, "C", true), spans[1], spans[2]}},
        {"touching: the previous end follows",
         1,
         {},
         1.2345,
         {span(0.05, 1.235, "C", true), span(1.235, 4, "G", true), spans[2]}},
        {"touching: not within 0.1 s of the previous start",
         1,
         {},
         0,
         {span(0.05, 0.15, "C", true), span(0.15, 4, "G", true), spans[2]}},
        {"after a gap: not before the previous end",
         2,
         {},
         3,
         {spans[0], spans[1], span(4, 6, "D", true)}},
        {"on a grid: the nearest half beat",
         2,
         BeatGrid{Seconds(0), Seconds(0.5)},
         5.3,
         {spans[0], spans[1], span(5.25, 6, "D", true)}},
        {"outside the list", 3, {}, 1, spans},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowMerge::moveStart(spans, c.index, c.grid, Seconds(c.time)), c.expected)
            << c.name;
    // A first span ending before 0.1 s: the upper limit wins.
    EXPECT_EQ(FollowMerge::moveStart({span(0, 0.08, "C")}, 0, std::nullopt, Seconds(0.5)),
              (Spans{span(-0.02, 0.08, "C", true)}));
}

TEST(FollowMerge, ShiftLineClampsBetweenItsNeighbours) {
    // With the 0.3 s tail from the helper the lines cover 2 to 2.8, 5 to 5.8 and 9 to 9.3.
    const std::vector<LyricLineTiming> lines{timing("a b", 2, {2, 2.5}), timing("c d", 5, {5, 5.5}),
                                             timing("e", 9, {9})};
    struct Case {
        std::ptrdiff_t index;
        double amount, expectedShift;
    };
    const Case cases[] = {
        {0, -10, -2},    // the first line stops at 0
        {0, 1, 1},       //
        {0, 5, 2.2},     // stops at the next line's start (line ends at 2.8)
        {1, -10, -2.2},  // stops at the previous line's end
        {2, 100, 100},   // nothing after the last line
    };
    for (const auto& c : cases) {
        const auto shifted = FollowMerge::shiftLine(lines, c.index, Seconds(c.amount));
        const auto& before = lines[static_cast<std::size_t>(c.index)];
        const auto& after = shifted[static_cast<std::size_t>(c.index)];
        // Start, end and last word must all move by the same clamped amount, so a shift keeps the
        // length of the line and the spacing inside it.
        EXPECT_NEAR((after.start - before.start).value(), c.expectedShift, 1e-9) << c.index;
        EXPECT_NEAR((after.end - before.end).value(), c.expectedShift, 1e-9) << c.index;
        EXPECT_NEAR((after.words.back() - before.words.back()).value(), c.expectedShift, 1e-9);
        // The mark is what carries a shifted line through the next lyric merge.
        EXPECT_TRUE(after.fixed);
        EXPECT_EQ(after.heard, before.heard);
    }
    // Neighbours closer than the line is long: the lower limit wins.
    const std::vector<LyricLineTiming> tight{timing("a", 0, {0}), timing("b", 0.1, {0.1}),
                                             timing("c", 0.2, {0.2})};
    // The line before ends at 0.3, while fitting before the next start at 0.2 would need a start
    // of -0.1. No place satisfies both, and the result is 0.3.
    EXPECT_NEAR(FollowMerge::shiftLine(tight, 1, Seconds(1))[1].start.value(), 0.3, 1e-9);
    EXPECT_EQ(FollowMerge::shiftLine(lines, 3, Seconds(1)), lines);
}

}  // namespace
}  // namespace cadrillo
