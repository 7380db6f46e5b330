/*
 * Checks how fills, ghost notes and crashes are placed and written. The path runs from choosing
 * the bars and start steps, or cutting placed spans at bar lines, to writing hits as a tom fill, a
 * shape from a table or a library groove, and then to adding ghosts and crashes around them.
 * Shaped and groove fills can be had as a FillWrite, which applyFills lays over the planned slots
 * in order, or applied directly to a list of slots. Choices rest on Drummer::unitRandom, which
 * must give the same value for the same seed and keys, because the tests repeat the draws to
 * predict results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/drums/DrummerFills.h"
#include "core/drums/FillsAndCrashes.h"
#include "core/drums/GrooveLibrary.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

// Bars count from 0, so 15 is the last of the 16. More fills mean shorter gaps: amount 10 fills
// only the last bar, 30 each eighth bar, 60 each fourth and 80 each second one.
TEST(DrummerFillBars, ByFillAmount) {
    const auto phrases = BarPlace::phrases(16);
    struct Case {
        std::int64_t amount;
        Steps bars;
    };
    const Case cases[] = {
        {0, {}}, {10, {15}}, {30, {7, 15}}, {60, {3, 7, 11, 15}}, {80, {1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drummer::fillBars(phrases, c.amount, 5), c.bars) << c.amount;
    // From 90 on, even bars join by their draws: 0.4 likely at 90, 0.8 at 100.
    for (std::int64_t amount : {90, 100}) {
        // The odd bars are already settled at amount 80. The even ones are predicted by repeating
        // the draw with the same seed 5 and the key {7, bar}.
        Steps expected{1, 3, 5, 7, 9, 11, 13, 15};
        const double below = amount == 90 ? 0.4 : 0.8;
        for (std::int64_t bar = 0; bar < 16; bar += 2)
            if (Drummer::unitRandom(5, {7, bar}) < below) expected.insert(bar);
        EXPECT_EQ(Drummer::fillBars(phrases, amount, 5), expected) << amount;
    }
    // Without phrases there is no bar to fill, even at a middling amount.
    EXPECT_TRUE(Drummer::fillBars({}, 50, 5).empty());
}

// The result maps a bar to the step its fill starts on; bars without a fill have no entry. Fills
// end with the bar, so the start is the bar's length minus the fill's: two beats in 4/4 give 16 -
// 8 = 8, and two triplet beats in jazz give 12 - 6 = 6.
TEST(DrummerFillStarts, LengthByFillComplexity) {
    struct Case {
        const char* what;
        S style;
        std::int64_t beats, unit, bars, amount, complexity;
        std::map<std::int64_t, std::int64_t> starts;
    };
    // A region of a single bar gets its fill even at amount 1. From complexity 50 to 70 the last
    // bar's fill grows from two beats to the whole bar, and that of the other bars from one beat
    // to two. A fill longer than the bar starts on step 0, never on a negative step.
    const Case cases[] = {
        {"one bar, amount 1, one beat", S::rock, 4, 4, 1, 1, 20, {{0, 12}}},
        {"last bar two beats", S::rock, 4, 4, 8, 30, 50, {{7, 8}}},
        {"last bar whole, others two beats", S::rock, 4, 4, 8, 60, 70, {{3, 8}, {7, 0}}},
        {"others one beat below 67", S::rock, 4, 4, 8, 60, 50, {{3, 12}, {7, 8}}},
        {"compound beats are six steps", S::rock, 6, 8, 1, 30, 20, {{0, 6}}},
        {"two compound beats fill the 6/8 bar", S::rock, 6, 8, 1, 30, 50, {{0, 0}}},
        {"triplet beats", S::jazz, 4, 4, 2, 30, 50, {{1, 6}}},
        {"a beat longer than the bar", S::rock, 1, 8, 1, 30, 50, {{0, 0}}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(c.style, 1);
        s.fillAmount = c.amount;
        s.fillComplexity = c.complexity;
        const auto g = Drummer::grid(c.style, c.beats, c.unit);
        EXPECT_EQ(Drummer::fillStarts(s, g.perBeat, g.perBar, g.compound, c.bars), c.starts)
            << c.what;
    }
}

// Each piece holds a bar, a first step, an end step that is not included, and a flag that is true
// only on the last piece of its span. Positions are quarter notes times steps per beat: 3.5 x 4 =
// 14 starts in bar 0, and 6 x 4 = 24 ends on step 8 of bar 1.
TEST(DrummerPlacedFills, CutAtBarLinesAndKeptInTheRegion) {
    struct Case {
        const char* what;
        std::vector<FillSpan> spans;
        std::int64_t perBeat, perBar, bars;
        std::vector<Drummer::FillPiece> pieces;
    };
    // A span ending on a bar line leaves no empty piece in the next bar. One cut short by the
    // region's end still gets a true flag on its last piece. With triplets 0.5 x 3 = 1.5 rounds up
    // to step 2. The huge end has to be limited before it becomes an integer, since converting an
    // out-of-range double is undefined in C++.
    const Case cases[] = {
        {"across a bar line",
         {{QuarterNotes(3.5), QuarterNotes(6)}},
         4,
         16,
         4,
         {{0, 14, 16, false}, {1, 0, 8, true}}},
        {"ending on a bar line",
         {{QuarterNotes(2), QuarterNotes(4)}},
         4,
         16,
         4,
         {{0, 8, 16, true}}},
        {"over three bars",
         {{QuarterNotes(3), QuarterNotes(12.25)}},
         4,
         16,
         4,
         {{0, 12, 16, false}, {1, 0, 16, false}, {2, 0, 16, false}, {3, 0, 1, true}}},
        {"cut at the region's end",
         {{QuarterNotes(14), QuarterNotes(40)}},
         4,
         16,
         4,
         {{3, 8, 16, true}}},
        {"beyond the region", {{QuarterNotes(20), QuarterNotes(22)}}, 4, 16, 4, {}},
        {"overlapping spans overlap",
         {{QuarterNotes(1), QuarterNotes(2)}, {QuarterNotes(1.5), QuarterNotes(2.5)}},
         4,
         16,
         1,
         {{0, 4, 8, true}, {0, 6, 10, true}}},
        {"triplet steps round half away",
         {{QuarterNotes(0.5), QuarterNotes(1)}},
         3,
         12,
         1,
         {{0, 2, 3, true}}},
        {"not a number", {{QuarterNotes(std::nan("")), QuarterNotes(2)}}, 4, 16, 1, {}},
        {"a huge end",
         {{QuarterNotes(1), QuarterNotes(1e300)}},
         4,
         16,
         2,
         {{0, 4, 16, false}, {1, 0, 16, true}}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(S::rock, 1);
        s.placedFills = c.spans;  // as given: cutting does not normalise
        EXPECT_EQ(Drummer::placedFillPieces(s, c.perBeat, c.perBar, c.bars), c.pieces) << c.what;
    }
}

// Keeps the order of the input, so tests can go by index to the fill's first and last hits even
// when planned slots are mixed in.
std::vector<Slot> fillHits(const std::vector<Slot>& slots) {
    std::vector<Slot> out;
    for (const auto& slot : slots)
        if (slot.role.kind() == Kind::fill) out.push_back(slot);
    return out;
}

// The fill runs from step 12 to the end of the 16-step bar. Low complexity places a hit on every
// second step, so there are two, and the level climbs in a straight line from 80 on the first to
// 115 on the last.
TEST(DrummerTomFill, EighthsAtLowComplexity) {
    DrummerSettings s(S::rock, 1);
    s.fillComplexity = 20;
    const auto hits = fillHits(Drummer::tomFill({}, s, 4, 16, false, 7, 12));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].step, 12);
    EXPECT_EQ(hits[1].step, 14);
    EXPECT_EQ(hits[0].role.level(), 80);
    EXPECT_EQ(hits[1].role.level(), 115);
    EXPECT_EQ(hits[0].voice, V::snare);
    // Hit 1 of 2 takes the run's voice at (1 x 4) div 2.
    EXPECT_EQ(hits[1].voice, V::midTom);
    // Fill hits belong to no piece, unlike the groove's own kick, snare and hat slots.
    EXPECT_EQ(hits[0].piece, std::nullopt);
}

// Twelve sixteenths cover the first three beats and six sextuplet notes the last, which makes 18
// hits. The sextuplets share step 12 and are told apart by their offsets, in sixths of a quarter
// note.
TEST(DrummerTomFill, WholeBarWithSextupletEndingAndFlams) {
    DrummerSettings s(S::rock, 1);
    s.fillComplexity = 70;
    const auto all = Drummer::tomFill({}, s, 4, 16, false, 7, 0);
    std::vector<Slot> run, flams;
    for (const auto& slot : all)
        (slot.role.level() == 45 ? flams : run).push_back(slot);
    ASSERT_EQ(run.size(), 18u);
    for (std::size_t l = 0; l < run.size(); ++l) {
        const auto& hit = run[l];
        // The voice index is l x 4 div 18: hit 4 gives 16 div 18 = 0 and hit 5 gives 20 div 18 =
        // 1. The tom changes therefore fall on hits 5, 9 and 14.
        const V voice = l < 5 ? V::snare : l < 9 ? V::highTom : l < 14 ? V::midTom : V::floorTom;
        EXPECT_EQ(hit.voice, voice) << l;
        EXPECT_NEAR(*hit.role.level(), 80 + static_cast<double>(l) * 35 / 17, 1e-9);
        if (l < 12) {
            EXPECT_EQ(hit.step, static_cast<std::int64_t>(l));
            EXPECT_EQ(hit.offset, QuarterNotes(0));
        } else {
            EXPECT_EQ(hit.step, 12);
            EXPECT_NEAR(hit.offset.value(), static_cast<double>(l - 12) / 6, 1e-12);
        }
    }
    // Four flams on four different steps mean one for each beat, each sounding 0.05 quarter notes
    // ahead of its step.
    ASSERT_EQ(flams.size(), 4u);
    Steps flamSteps;
    for (const auto& f : flams) {
        EXPECT_EQ(f.voice, V::snare);
        EXPECT_EQ(f.offset, QuarterNotes(-0.05));
        flamSteps.insert(f.step);
    }
    EXPECT_EQ(flamSteps, (Steps{0, 4, 8, 12}));
    // Each flam comes right after its hit.
    EXPECT_EQ(all[1].role.level(), 45);
}

// The cleared range is bar 7 from step 8 on. The hat on step 2 of that bar and the snare in bar 6
// lie outside it and must survive untouched.
TEST(DrummerTomFill, ClearsTheRangeButKeepsBeatKicks) {
    DrummerSettings s(S::rock, 1);
    s.fillComplexity = 20;
    s.busy[P::toms] = 10;
    const std::vector<Slot> slots{Slot::make(V::kick, 7, 8, Slot::Role::main(), P::kickSnare),
                                  Slot::make(V::kick, 7, 10, Slot::Role::main(), P::kickSnare),
                                  Slot::make(V::snare, 7, 12, Slot::Role::main(), P::kickSnare),
                                  Slot::make(V::closedHat, 7, 2, Slot::Role::main(), P::hiHat),
                                  Slot::make(V::snare, 6, 12, Slot::Role::main(), P::kickSnare)};
    const auto out = Drummer::tomFill(slots, s, 4, 16, false, 7, 8);
    // The kick on the beat stays, the one between goes, and so does the snare.
    EXPECT_EQ(std::count(out.begin(), out.end(), slots[0]), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), slots[1]), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), slots[2]), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), slots[3]), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), slots[4]), 1);
    // Toms busy below 25: snare only.
    for (const auto& hit : fillHits(out))
        EXPECT_EQ(hit.voice, V::snare);
}

// The tables are keyed by length in steps, and each character stands for one step: a dash is a
// rest, s the snare, and t, m and f the high, mid and floor tom. The loop over both tables matters
// because a shape of the wrong length would place its hits on the wrong steps.
TEST(DrummerFillShapes, TablesAndTomShare) {
    const auto& sixteenths = Drummer::fillShapes(false);
    const auto& triplets = Drummer::fillShapes(true);
    ASSERT_EQ(sixteenths.size(), 3u);
    ASSERT_EQ(triplets.size(), 3u);
    EXPECT_EQ(sixteenths.at(4),
              (std::vector<std::string_view>{"s-s-", "s-ss", "ssss", "sstt", "ssff", "stmf"}));
    EXPECT_EQ(sixteenths.at(8).size(), 7u);
    EXPECT_EQ(sixteenths.at(8)[6], "ssttmmff");
    EXPECT_EQ(sixteenths.at(16).front(), "s-s-s-s-t-t-f-f-");
    EXPECT_EQ(sixteenths.at(16).back(), "ssttssttmmffmmff");
    EXPECT_EQ(triplets.at(3), (std::vector<std::string_view>{"s-s", "s-t", "sss", "stf"}));
    EXPECT_EQ(triplets.at(6)[4], "sstmff");
    EXPECT_EQ(triplets.at(12).back(), "ssstttmmmfff");
    for (const auto& table : {sixteenths, triplets})
        for (const auto& [length, shapes] : table)
            for (auto shape : shapes)
                EXPECT_EQ(static_cast<std::int64_t>(shape.size()), length) << shape;

    struct Case {
        std::string_view shape;
        double share;
    };
    // The share is tom hits divided by all hits, with rests left out: the last shape has seven
    // hits, two of them toms. Shapes without hits must give 0 and not divide by zero.
    const Case cases[] = {{"s-s-", 0},
                          {"sstt", 0.5},
                          {"stmf", 0.75},
                          {"s-s-t-f-", 0.5},
                          {"----", 0},
                          {"", 0},
                          {"ssssttttmmmmffff", 0.75},
                          {"s--s-ss-st-f", 2.0 / 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Drummer::tomShare(c.shape), c.share) << c.shape;
}

// The shape a fill of this length chooses, read back from its hits.
std::string shapeOf(const Drummer::FillWrite& write, std::int64_t from, std::int64_t end) {
    std::string out(static_cast<std::size_t>(end - from), '-');
    for (const auto& hit : write.hits) {
        char c = hit.voice == V::snare      ? 's'
                 : hit.voice == V::highTom  ? 't'
                 : hit.voice == V::midTom   ? 'm'
                 : hit.voice == V::floorTom ? 'f'
                                            : '?';
        out[static_cast<std::size_t>(hit.step - from)] = c;
    }
    return out;
}

// Shapes exist only for certain lengths, so other lengths borrow a longer shape and line it up
// with the end of the fill. An end step of 0 stands for the end of the bar.
TEST(DrummerFillSlots, ShapeByLengthAlignedToTheEnd) {
    DrummerSettings s(S::rock, 11);
    const auto& table = Drummer::fillShapes(false);
    auto contains = [](const std::vector<std::string_view>& list, std::string_view text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    // Two beats: an 8-step shape.
    auto w = Drummer::shapedFill(s, 4, 16, false, 3, 8, 0, true);
    EXPECT_TRUE(contains(table.at(8), shapeOf(w, 8, 16))) << shapeOf(w, 8, 16);
    // Three beats: the last 12 characters of a 16-step shape.
    w = Drummer::shapedFill(s, 4, 16, false, 3, 4, 0, true);
    const auto twelve = shapeOf(w, 4, 16);
    EXPECT_TRUE(std::any_of(table.at(16).begin(), table.at(16).end(), [&](std::string_view x) {
        return x.substr(4) == twelve;
    })) << twelve;
    // A whole 7/4 bar of 28 steps: the whole 16-step shape from step 12.
    w = Drummer::shapedFill(s, 4, 28, false, 3, 0, 0, true);
    ASSERT_FALSE(w.hits.empty());
    EXPECT_EQ(w.hits.front().step, 12);
    EXPECT_TRUE(contains(table.at(16), shapeOf(w, 12, 28)));
    // Up to a given step.
    w = Drummer::shapedFill(s, 4, 16, false, 3, 2, 6, false);
    EXPECT_TRUE(contains(table.at(4), shapeOf(w, 2, 6)));
    // A fill of no length clears and adds nothing.
    const std::vector<Slot> one{Slot::make(V::snare, 3, 4, Slot::Role::main())};
    // Start and end are both 4. The snare on that very step must survive, so an empty range clears
    // nothing.
    EXPECT_EQ(Drummer::fillSlots(one, s, 4, 16, false, 3, 4, 4, false), one);

    // Fill complexity 100 with the bar's draw above 0.375 takes the last shape.
    s.fillComplexity = 100;
    std::int64_t bar = 0;
    // The search looks for a bar whose draw is clear of the 0.375 limit, 0.4 here and 0.35 below,
    // so the expected shape does not hang on rounding at the limit.
    while (Drummer::unitRandom(s.seed, {7, 78, bar}) <= 0.4)
        ++bar;
    w = Drummer::shapedFill(s, 4, 16, false, bar, 8, 0, true);
    EXPECT_EQ(shapeOf(w, 8, 16), "ssttmmff");
    // Fill complexity 0 with a draw below 0.375 takes the first.
    s.fillComplexity = 0;
    bar = 0;
    while (Drummer::unitRandom(s.seed, {7, 78, bar}) >= 0.35)
        ++bar;
    w = Drummer::shapedFill(s, 4, 16, false, bar, 8, 0, true);
    EXPECT_EQ(shapeOf(w, 8, 16), "s-s-s-s-");
}

// Three ways of choosing are checked in turn: very quiet toms put the whole fill on the snare, a
// set tom busyness picks by share of toms, and leading toms go back to the fill complexity.
TEST(DrummerFillSlots, FewTomsPlayTheSnareAndOrderTheShapes) {
    DrummerSettings s(S::rock, 11);
    s.busy[P::toms] = 10;
    // Shapes vary from bar to bar, so twenty bars are tried to make sure no tom slips through from
    // one of them.
    for (std::int64_t bar = 0; bar < 20; ++bar) {
        const auto w = Drummer::shapedFill(s, 4, 16, false, bar, 8, 0, true);
        for (const auto& hit : w.hits)
            EXPECT_EQ(hit.voice, V::snare);
    }
    // Busy toms choose by their busyness from the shapes ordered by tom share: at 30,
    // with a draw in [0.25, 0.5), index 1, the second of the three shapes of share 0.5.
    s.busy[P::toms] = 30;
    std::int64_t bar = 0;
    // The starting value 0 lies outside the wanted range, so the loop always moves on to bar 1 at
    // least. The step expression runs after the increment, and r is therefore the draw of the bar
    // that the loop stops on.
    for (double r = 0; !(r >= 0.26 && r < 0.49); r = Drummer::unitRandom(s.seed, {7, 78, bar}))
        ++bar;
    const auto w = Drummer::shapedFill(s, 4, 16, false, bar, 0, 0, true);
    // This shape has 12 hits, six of them toms, which is the share of 0.5 named above.
    EXPECT_EQ(shapeOf(w, 0, 16), "s-sss-sst-ttf-ff");
    // With the toms leading, the fill complexity decides in table order.
    s.lead = HandLead::toms;
    s.fillComplexity = 30;
    EXPECT_EQ(shapeOf(Drummer::shapedFill(s, 4, 16, false, bar, 0, 0, true), 0, 16),
              "s---s-s-t-t-f-f-");
}

// A hit's level is a base for its place in the beat plus a rise of 18 over the fill plus or minus
// 5 of variation. On step 12, k is 8, so the middle value is 98 + 8 x 18 / 11, about 111.
TEST(DrummerFillSlots, LevelsRiseAndKicksAndSnareFollowTheSettings) {
    DrummerSettings s(S::rock, 11);
    for (std::int64_t bar = 0; bar < 30; ++bar) {
        const auto w = Drummer::shapedFill(s, 4, 16, false, bar, 4, 0, true);
        ASSERT_FALSE(w.hits.empty());
        for (const auto& hit : w.hits) {
            const auto k = hit.step - 4;
            // The beat is loudest, the eighth between beats comes next, and the remaining
            // sixteenths are softest.
            const double base = hit.step % 4 == 0 ? 98 : hit.step % 2 != 0 ? 70 : 82;
            const double level = *hit.role.level();
            EXPECT_LE(level, 127);
            EXPECT_GE(level, base + static_cast<double>(k) * 18 / 11 - 5);
            EXPECT_LE(level, base + static_cast<double>(k) * 18 / 11 + 5);
        }
    }
    const std::vector<Slot> kicks{Slot::make(V::kick, 2, 2, Slot::Role::main(), P::kickSnare),
                                  Slot::make(V::kick, 2, 4, Slot::Role::main(), P::kickSnare),
                                  Slot::make(V::snare, 2, 8, Slot::Role::main(), P::kickSnare)};
    // The fill covers the whole bar: the kick on step 2 goes, the kick on the beat at step 4
    // stays, and the snare gives way to the fill.
    auto out = Drummer::fillSlots(kicks, s, 4, 16, false, 2, 0, 0, true);
    EXPECT_EQ(std::count(out.begin(), out.end(), kicks[0]), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), kicks[1]), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), kicks[2]), 0);
    // A followed bass keeps every kick.
    s.follow = DrummerFollow(stableUUID("t"), std::nullopt, {0}, {}, 4);
    out = Drummer::fillSlots(kicks, s, 4, 16, false, 2, 0, 0, true);
    EXPECT_EQ(std::count(out.begin(), out.end(), kicks[0]), 1);
    // With kick and snare off the fill has no snare at all.
    s.follow.reset();
    s.pieces[P::kickSnare] = PieceChoice::off();
    for (std::int64_t bar = 0; bar < 30; ++bar)
        for (const auto& hit : Drummer::shapedFill(s, 4, 16, false, bar, 0, 0, true).hits)
            EXPECT_NE(hit.voice, V::snare);
    // A muted manual snare row leaves the fill without snare too.
    s.pieces.clear();
    s.manual = ManualPattern();
    s.manual->snareMuted = true;
    for (const auto& hit : Drummer::shapedFill(s, 4, 16, false, 0, 0, 0, true).hits)
        EXPECT_NE(hit.voice, V::snare);
}

// Both fills run to the end of bar 0, the first from step 8 and the second from step 12. Laying
// them down together must equal applying them one after the other, so the order of the writes
// counts: the later one clears what the earlier one put in its range.
TEST(DrummerFills, LaterFillsClearEarlierOnesInTheirBar) {
    DrummerSettings s(S::rock, 11);
    const auto first = Drummer::shapedFill(s, 4, 16, false, 0, 8, 0, true);
    const auto second = Drummer::shapedFill(s, 4, 16, false, 0, 12, 0, true);
    const std::vector<Drummer::FillWrite> both{first, second};
    const auto together = Drummer::applyFills({}, both);
    auto oneByOne = Drummer::fillSlots({}, s, 4, 16, false, 0, 8, 0, true);
    oneByOne = Drummer::fillSlots(oneByOne, s, 4, 16, false, 0, 12, 0, true);
    EXPECT_EQ(together, oneByOne);
    // The first fill keeps only its steps before 12.
    EXPECT_EQ(
        std::count_if(together.begin(), together.end(), [](const Slot& x) { return x.step >= 12; }),
        static_cast<std::ptrdiff_t>(second.hits.size()));
}

// At ghostNotes 100 each free off-beat becomes a ghost when its own draw, keyed by bar and step,
// is below 0.35. The fill in bar 3 reserves the steps from 8 on.
TEST(DrummerGhostSlots, OnFreeOffBeats) {
    DrummerSettings s(S::rock, 21);
    s.ghostNotes = 100;
    const std::vector<Slot> backbeat{Slot::make(V::snare, 0, 4, Slot::Role::main(), P::kickSnare),
                                     Slot::make(V::kick, 0, 5, Slot::Role::main(), P::kickSnare),
                                     Slot::make(V::closedHat, 0, 7, Slot::Role::main(), P::hiHat)};
    const auto out = Drummer::ghostSlots(backbeat, s, 4, 16, 40, {{3, 8}});
    std::int64_t ghosts = 0, free = 0;
    // Counts the odd steps that may take a ghost: 40 bars of 8 make 320, less the one under the
    // kick in bar 0 and the four in bar 3's fill, so 315.
    for (std::int64_t bar = 0; bar < 40; ++bar)
        for (std::int64_t step = 1; step < 16; step += 2)
            free += bar == 0 && step == 5 ? 0 : bar == 3 && step >= 8 ? 0 : 1;
    // Ghosts are appended after the planned slots, so the loop starts behind those.
    for (std::size_t i = backbeat.size(); i < out.size(); ++i) {
        const auto& g = out[i];
        ++ghosts;
        EXPECT_EQ(g.voice, V::snare);
        EXPECT_EQ(g.role.kind(), Kind::ghost);
        EXPECT_EQ(g.step % 2, 1);
        EXPECT_FALSE(g.bar == 0 && g.step == 5);
        EXPECT_FALSE(g.bar == 3 && g.step >= 8);
        EXPECT_LT(Drummer::unitRandom(s.seed, {2, g.bar, g.step}), 0.35);
    }
    // About 35 percent of the free steps; the hat on step 7 does not count as taken.
    EXPECT_NEAR(static_cast<double>(ghosts) / static_cast<double>(free), 0.35, 0.06);
    // Step 7 holds only a hat, so it must have its ghost unless its own draw was too high.
    // Allowing for the draw keeps the check valid for whatever seed is used.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [](const Slot& x) {
                                return x.role.kind() == Kind::ghost && x.bar == 0 && x.step == 7;
                            }) ||
                Drummer::unitRandom(s.seed, {2, 0, 7}) >= 0.35);

    // Triplets: the last triplet of each beat.
    for (const auto& g : Drummer::ghostSlots({}, s, 3, 12, 4, {}))
        EXPECT_EQ(g.step % 3, 2);
    // Math rock counts every voice as taken.
    s.style = S::mathRock;
    const auto rock = Drummer::ghostSlots(backbeat, s, 4, 16, 1, {});
    // The first three slots are the planned ones and include the hat on step 7 itself, so the
    // search begins after them.
    EXPECT_TRUE(
        std::none_of(rock.begin() + 3, rock.end(), [](const Slot& x) { return x.step == 7; }));
}

// The tempo limit applies only to generator 3 on sixteenths: 160 still has ghosts and 170 does
// not, while triplets and generator 2 keep them at 170.
TEST(DrummerGhostSlots, NoneWhenTheSettingsSayNone) {
    struct Case {
        const char* what;
        std::function<void(DrummerSettings&)> set;
        std::int64_t perBeat;
        bool any;
    };
    const Case cases[] = {
        {"ghost notes 0", [](auto& s) { s.ghostNotes = 0; }, 4, false},
        {"tempo 170, generator 3", [](auto& s) { s.tempo = MeterBPM(170); }, 4, false},
        {"tempo 160", [](auto& s) { s.tempo = MeterBPM(160); }, 4, true},
        {"tempo 170 on triplets", [](auto& s) { s.tempo = MeterBPM(170); }, 3, true},
        {"tempo 170, generator 2",
         [](auto& s) {
             s.tempo = MeterBPM(170);
             s.generator = 2;
         },
         4, true},
        {"muted manual snare",
         [](auto& s) {
             s.manual = ManualPattern();
             s.manual->snareMuted = true;
         },
         4, false},
    };
    for (const auto& c : cases) {
        DrummerSettings s(S::rock, 21);
        s.ghostNotes = 100;
        // Runs after ghostNotes is set to 100, so that the first case can put it back to 0.
        c.set(s);
        EXPECT_EQ(Drummer::ghostSlots({}, s, c.perBeat, c.perBeat * 4, 8, {}).empty(), !c.any)
            << c.what;
    }
}

// A crash lands on the bar after a fill: fills in 3, 5 and 7 point to 4, 6 and 8, and 8 lies past
// the eight-bar region. The restriction drops bar 6 for generator 3 only. A fill that ended the
// previous region earns a crash on bar 0.
TEST(DrummerCrashes, AfterFillsAndByCymbalBusyness) {
    struct Case {
        const char* what;
        std::int64_t generator;
        bool restrict;
        std::function<void(DrummerSettings&)> set;
        bool previousEndedWithFill;
        Steps crashBars;
    };
    const Steps fills{3, 5, 7};
    // Busy cymbals add crashes at regular distances whether or not a fill came before, but not on
    // bar 0. At 10 they suppress even the crashes after fills, unless the cymbals lead, when
    // busyness has no say.
    const Case cases[] = {
        {"restricted", 3, true, [](auto&) {}, false, {4}},
        {"unrestricted", 3, false, [](auto&) {}, false, {4, 6}},
        {"older generators ignore the restriction", 2, true, [](auto&) {}, false, {4, 6}},
        {"after a fill ending the region before", 3, true, [](auto&) {}, true, {0, 4}},
        {"busy cymbals every two bars",
         3,
         true,
         [](auto& s) { s.busy[P::cymbals] = 90; },
         false,
         {2, 4, 6}},
        {"fairly busy cymbals every four",
         3,
         false,
         [](auto& s) { s.busy[P::cymbals] = 70; },
         false,
         {4, 6}},
        {"quiet cymbals none at all", 3, false, [](auto& s) { s.busy[P::cymbals] = 10; }, true, {}},
        {"busyness ignored when the cymbals lead",
         3,
         true,
         [](auto& s) {
             s.busy[P::cymbals] = 10;
             s.lead = HandLead::cymbals;
         },
         false,
         {4}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(S::rock, 1);
        s.generator = c.generator;
        c.set(s);
        const auto out = Drummer::crashes(fills, s, 16, 8, c.previousEndedWithFill, {}, c.restrict);
        Steps bars;
        // The result also holds the kicks placed under the crashes, so only crash slots are
        // collected.
        for (const auto& slot : out)
            if (slot.voice == V::crash) {
                bars.insert(slot.bar);
                EXPECT_EQ(slot.role.kind(), Kind::accent);
                EXPECT_EQ(slot.piece, P::cymbals);
            }
        EXPECT_EQ(bars, c.crashBars) << c.what;
    }
}

// Cymbal busyness 90 asks for crashes on bars 2 and 4 of the six, and the fill in bar 3 leads into
// bar 4. This way one call shows both a crash after a fill and one that has no fill before it.
TEST(DrummerCrashes, MovedToTheBackbeatAndKicksUnderThem) {
    DrummerSettings s(S::rock, 1);
    s.busy[P::cymbals] = 90;
    const std::vector<Slot> planned{
        Slot::make(V::kick, 2, 0, Slot::Role::main(), P::kickSnare),
        Slot::make(V::snare, 2, 4, Slot::Role::main(), P::kickSnare),
        Slot::make(V::snare, 4, 12, Slot::Role::main(), P::kickSnare),
        Slot::make(V::snare, 4, 6, Slot::Role::ghost()),
    };
    const auto out = Drummer::crashes({3}, s, 16, 6, false, planned, true);
    // Bar 2 does not follow a fill: its crash moves to the kick on step 0, no kick added.
    // Bar 4 follows the fill: step 0 with a kick. Bar 4's snare on 12 lies in the second half.
    std::vector<std::tuple<V, std::int64_t, std::int64_t>> got;
    for (const auto& slot : out)
        got.emplace_back(slot.voice, slot.bar, slot.step);
    EXPECT_EQ(got, (std::vector<std::tuple<V, std::int64_t, std::int64_t>>{
                       {V::crash, 2, 0}, {V::crash, 4, 0}, {V::kick, 4, 0}}));
    // A kick already on the downbeat is not doubled.
    const std::vector<Slot> downbeat{Slot::make(V::kick, 4, 0, Slot::Role::main(), P::kickSnare)};
    // Bar 2 has nothing planned, so it gets a crash and a kick, while bar 4 already has its kick
    // and gets the crash alone: 2 + 1 = 3. With the busyness cleared only bar 4 is left, which
    // makes 1, or 2 when its kick is not planned.
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, downbeat, true).size(), 3u);
    s.busy.clear();
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, downbeat, true).size(), 1u);
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, {}, true).size(), 2u);
    // The last argument limits how far into the bar the search goes. In bar 4 the snare on 12 is
    // out of reach with 8 and found with 16, and the ghost snare on step 6 is passed over both
    // times.
    EXPECT_EQ(Drummer::firstBackbeatStep(planned, 2, 8), 0);
    EXPECT_EQ(Drummer::firstBackbeatStep(planned, 4, 8), std::nullopt);
    EXPECT_EQ(Drummer::firstBackbeatStep(planned, 4, 16), 12);

    // No kick under a crash when the manual kick is muted or kick and snare are off.
    s.busy.clear();
    s.manual = ManualPattern();
    s.manual->kickMuted = true;
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, {}, true).size(), 1u);
    s.manual.reset();
    s.pieces[P::kickSnare] = PieceChoice::off();
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, {}, true).size(), 1u);
    // Generator 2 adds the kick even with kick and snare off, so a change to this rule must stay
    // tied to the newer generator.
    s.generator = 2;
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, {}, true).size(), 2u);
    // The second crash when the cymbals lead on it.
    s.lead = HandLead::cymbals;
    s.cymbalSound = CymbalSound::crash2;
    EXPECT_EQ(Drummer::crashes({3}, s, 16, 6, false, {}, true).front().voice, V::crash2);
}

// A library fill is 16 steps long and is lined up with the end of the bar, so a shorter bar loses
// the fill's opening and not its close.
TEST(DrummerGrooveFill, LaidToEndWithTheBar) {
    DrummerSettings s(S::funk, 4);
    s.fillComplexity = 60;
    // 3/4 on sixteenths: groove steps 4 to 15 land on steps 0 to 11.
    const auto w = Drummer::grooveFillWrite(s, 4, 12, false, 2, 0);
    ASSERT_FALSE(w.hits.empty());
    for (const auto& hit : w.hits) {
        EXPECT_EQ(hit.bar, 2);
        EXPECT_GE(hit.step, 0);
        EXPECT_LT(hit.step, 12);
        // The recorded velocity is stored both as the fill role's level and as the slot's
        // velocity, and the two must agree.
        EXPECT_EQ(hit.role.level(), hit.velocity);
        EXPECT_EQ(hit.piece, std::nullopt);
    }
    // The chosen hits are one library fill's, four steps later.
    const auto& fills = GrooveLibrary::fills(S::funk);
    // Which fill is chosen is left open: the test passes if the steps of any library fill, without
    // those below 4 and moved down by 4, match the written hits in the same order.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const GrooveLibrary::FillBar& f) {
        std::vector<std::int64_t> steps;
        for (const auto& h : f)
            if (h.step >= 4) steps.push_back(h.step - 4);
        std::vector<std::int64_t> got;
        for (const auto& h : w.hits)
            got.push_back(h.step);
        return steps == got;
    }));

    // With a followed bass the planned kicks stay and the fill plays none of its own.
    s.follow = DrummerFollow(stableUUID("t"), std::nullopt, {0}, {}, 4);
    const std::vector<Slot> kick{Slot::make(V::kick, 2, 8, Slot::Role::main(), P::kickSnare)};
    for (std::int64_t bar = 0; bar < 12; ++bar) {
        // The planned kick is moved into the bar under test, inside the range the fill clears.
        // Finding it once, and one kick in all, shows that it was kept and that the fill added
        // none.
        auto planned = kick;
        planned[0].bar = bar;
        const auto out = Drummer::grooveFill(planned, s, 4, 16, false, bar, 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), planned[0]), 1);
        EXPECT_EQ(
            std::count_if(out.begin(), out.end(), [](const Slot& x) { return x.voice == V::kick; }),
            1);
    }
    // The toms' busyness picks a window of the fills by their share of toms, whatever
    // its value.
    s.follow.reset();
    // The values -40 and 150 lie outside 0 to 100. They must still give a window with at least one
    // fill in it, so the position has to be limited before it is used.
    for (std::int64_t busy : {-40, 0, 50, 100, 150}) {
        s.busy[P::toms] = busy;
        EXPECT_FALSE(Drummer::grooveFillWrite(s, 4, 16, false, 1, 0).hits.empty()) << busy;
    }
    // A style without fills plays a tom fill.
    s.style = S::mathRock;
    const auto toms = Drummer::grooveFillWrite(s, 4, 16, false, 2, 12);
    ASSERT_FALSE(toms.hits.empty());
    // Level 80 is where the tom fill's rise starts, which marks this as the fallback.
    EXPECT_EQ(toms.hits.front().role.level(), 80);
}

TEST(DrummerGrooveFill, BusierForHigherFillComplexity) {
    // Counts the hits that make a fill sound busy. Kicks and soft hits below 50 are left out, and
    // a hit without a velocity counts as 0.
    auto strong = [](const Drummer::FillWrite& w) {
        return std::count_if(w.hits.begin(), w.hits.end(), [](const Slot& x) {
            return x.voice != V::kick && x.velocity.value_or(0) >= 50;
        });
    };
    DrummerSettings s(S::rnb, 4);
    std::int64_t low = 0, high = 0;
    // Only the totals over 16 bars are compared, so a single bar may go either way. The settings
    // are otherwise the same for both sums, which ties the difference to the fill complexity.
    for (std::int64_t bar = 0; bar < 16; ++bar) {
        s.fillComplexity = 0;
        low += strong(Drummer::grooveFillWrite(s, 4, 16, false, bar, 0));
        s.fillComplexity = 100;
        high += strong(Drummer::grooveFillWrite(s, 4, 16, false, bar, 0));
    }
    EXPECT_GT(high, low);
}

}  // namespace
}  // namespace cadrillo
