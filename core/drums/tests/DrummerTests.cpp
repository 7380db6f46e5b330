/*
 * Tests the building blocks of the drum generator one at a time, without generating a whole part.
 * They cover the keyed random numbers, the step grid of a meter, the choice of a pattern, the
 * placing of steps followed from another take, and the fitting of a written line to a bar. Most
 * are static functions of Drummer whose results depend on their arguments, so tables of inputs and
 * exact results suffice. The last tests check the equality and hashing of the small value types.
 */
#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerContext.h"
#include "core/drums/DrummerHit.h"

namespace cadrillo {
namespace {

using S = DrummerStyle;
using P = DrummerPiece;
using V = DrumVoice;

TEST(DrummerRandom, KnownValues) {
    // The values are compared exactly, because the same seed and keys must give the same number
    // each time. A change to the mixing would change the parts that existing seeds produce.
    EXPECT_EQ(Drummer::unitRandom(0, {}), 0.7153888204256265);
    EXPECT_EQ(Drummer::unitRandom(0, {3, 2, 5}), 0.8588054979228401);
    EXPECT_EQ(Drummer::unitRandom(1, {3, 2, 5}), 0.3988064693904292);
    EXPECT_EQ(Drummer::unitRandom(1, {-1}), 0.03919959985138255);
    const std::vector<std::int64_t> keys{3, 2, 5};
    EXPECT_EQ(Drummer::unitRandom(1, keys), Drummer::unitRandom(1, {3, 2, 5}));
    // The order of the keys counts, so callers must pass them in a fixed order.
    EXPECT_NE(Drummer::unitRandom(1, {2, 3, 5}), Drummer::unitRandom(1, {3, 2, 5}));
    for (std::uint32_t seed : {0u, 1u, 4294967295u})
        for (std::int64_t k = -50; k < 50; ++k) {
            const double u = Drummer::unitRandom(seed, {7, k});
            // The range includes 0 and excludes 1, so scaling by a count and rounding down cannot
            // normally reach the count itself.
            EXPECT_GE(u, 0.0);
            EXPECT_LT(u, 1.0);
        }
}

TEST(DrummerGrid, Meters) {
    struct Case {
        S style;
        int beats, unit;
        Drummer::Grid grid;
    };
    // A grid lists steps per beat, steps per bar, the bar's length in quarter notes, and whether
    // the meter is compound. Rock in 7/8 has 3.5 quarters of 4 steps, which makes 14. Swung styles
    // use 3 steps, so jazz in 5/8 has 2.5 times 3, or 7.5, rounded to 8, but in 6/8 and 12/8 they
    // use 4 like the others. Unit 0 is treated as 4/4.
    const Case cases[] = {
        {S::rock, 4, 4, {4, 16, 4, false}},  {S::rock, 6, 8, {4, 12, 3, true}},
        {S::jazz, 6, 8, {4, 12, 3, true}},   {S::jazz, 4, 4, {3, 12, 4, false}},
        {S::lofi, 3, 4, {3, 9, 3, false}},   {S::rock, 1, 16, {4, 1, 0.25, false}},
        {S::rock, 3, 8, {4, 6, 1.5, false}}, {S::brushes, 12, 8, {4, 24, 6, true}},
        {S::pop, 7, 8, {4, 14, 3.5, false}}, {S::jazz, 5, 8, {3, 8, 2.5, false}},
        {S::rock, 4, 0, {4, 16, 4, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drummer::grid(c.style, c.beats, c.unit), c.grid)
            << enumName(c.style) << " " << c.beats << "/" << c.unit;
}

TEST(DrummerGrid, VoiceSetsAndPositionKey) {
    // The crashed ride counts as a time voice and not as a crash, so the two sets do not share it.
    EXPECT_TRUE(Drummer::isTimeVoice(V::rideCrash));
    EXPECT_FALSE(Drummer::isTimeVoice(V::pedalHat));
    EXPECT_TRUE(Drummer::isCrashVoice(V::splash));
    EXPECT_FALSE(Drummer::isCrashVoice(V::rideCrash));
    for (auto style : {S::funk, S::rnb, S::hipHop, S::lofi})
        EXPECT_FALSE(Drummer::isBookStyle(style));
    EXPECT_TRUE(Drummer::isBookStyle(S::mathRock));
    Drummer::Slot slot;
    slot.bar = 3;
    slot.step = 14;
    // The key is bar times 10000 plus step, here 3 * 10000 + 14, so keys sort by bar first as long
    // as a bar has fewer than 10000 steps.
    EXPECT_EQ(slot.positionKey(), 30014);
    EXPECT_EQ(Drummer::Slot::Role::fill(80).level(), 80);
    EXPECT_EQ(Drummer::Slot::Role::ghost().level(), std::nullopt);
    EXPECT_NE(Drummer::Slot::Role::fill(80), Drummer::Slot::Role::fill(81));
}

TEST(DrummerPatternIndex, AutomaticChoice) {
    struct Case {
        const char* what;
        P piece;
        std::function<void(DrummerSettings&)> set;
        // The index counts all the patterns of the piece, including those the generator skips. No
        // value means that the piece is silent.
        std::optional<std::int64_t> index;
    };
    // Rock hi-hats from generator 3: Quarters, 8ths, (Lift), (Open on 2&), 16ths, Busy 16ths,
    // (Syncopated): four candidates at indexes 0, 1, 4, 5.
    const Case cases[] = {
        {"tempo 60 lifts 40 to 55", P::hiHat, [](auto& s) { s.tempo = MeterBPM(60); }, 4},
        {"tempo 170 lowers 40 to 25", P::hiHat, [](auto& s) { s.tempo = MeterBPM(170); }, 1},
        {"tempo 120 keeps 40", P::hiHat, [](auto& s) { s.tempo = MeterBPM(120); }, 1},
        {"no tempo counts as 120", P::hiHat, [](auto&) {}, 1},
        {"complexity 100", P::hiHat, [](auto& s) { s.complexity = 100; }, 5},
        {"complexity 0", P::hiHat,
         [](auto& s) {
             // The fast tempo would lower the value further, so this checks that it stops at the
             // first pattern.
             s.complexity = 0;
             s.tempo = MeterBPM(200);
         },
         0},
        {"busyness decides, tempo aside", P::hiHat,
         [](auto& s) {
             // A slow tempo raises complexity, but it must not be added to an explicit busyness:
             // 70 picks the third candidate, index 4.
             s.busy[P::hiHat] = 70;
             s.tempo = MeterBPM(40);
         },
         4},
        {"generator 2 skips nothing and ignores tempo", P::hiHat,
         [](auto& s) {
             // Complexity stays at its default of 40 and chooses among all seven patterns, giving
             // index 2, one that generator 3 skips. The busyness of 100 is ignored as well.
             s.generator = 2;
             s.tempo = MeterBPM(60);
             s.busy[P::hiHat] = 100;
         },
         2},
        {"pattern 9 of 4 gives the last", P::toms,
         [](auto& s) { s.pieces[P::toms] = PieceChoice::pattern(9); }, 3},
        {"pattern -2 gives the first", P::toms,
         [](auto& s) { s.pieces[P::toms] = PieceChoice::pattern(-2); }, 0},
        {"off plays nothing", P::toms, [](auto& s) { s.pieces[P::toms] = PieceChoice::off(); },
         std::nullopt},
        {"percussion without busyness is None", P::percussion, [](auto& s) { s.complexity = 100; },
         0},
        {"percussion with busyness", P::percussion, [](auto& s) { s.busy[P::percussion] = 100; },
         5},
        {"kick and snare", P::kickSnare, [](auto& s) { s.complexity = 50; }, 3},
        {"busyness is clamped first", P::kickSnare, [](auto& s) { s.busy[P::kickSnare] = 900; }, 5},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh defaults, so one case cannot affect the next.
        DrummerSettings s(S::rock, 1);
        c.set(s);
        EXPECT_EQ(Drummer::patternIndex(c.piece, s), c.index) << c.what;
    }
}

TEST(DrummerFollowSlots, PlacedOnTheRegionGrid) {
    const DrummerFollow follow(stableUUID("take"), std::nullopt, {}, {}, 2);
    // Steps per beat 2 is stored as 4.
    EXPECT_EQ(follow.stepsPerBeat, 4);
    // The constructor would store 2 as 4, so the field is set afterwards to get a coarser source
    // grid.
    DrummerFollow eighths = follow;
    eighths.stepsPerBeat = 2;
    std::vector<Drummer::Slot> slots;
    // Each source step is scaled by 4 / 2, so 3 becomes 6 and 1 becomes 2. The repeated 3 adds one
    // slot, and 40 becomes 80, past the 32 steps of two bars, and is dropped. The slots come out
    // in time order although 3 was given before 1.
    const std::vector<std::int64_t> steps{3, 3, 40, 1};
    Drummer::followSlots(steps, V::kick, 4, 16, eighths, 2, slots);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].bar, 0);
    EXPECT_EQ(slots[0].step, 2);
    EXPECT_EQ(slots[1].step, 6);
    EXPECT_EQ(slots[1].voice, V::kick);
    EXPECT_EQ(slots[1].role, Drummer::Slot::Role::main());
    EXPECT_EQ(slots[1].piece, P::kickSnare);

    const DrummerFollow triplets(stableUUID("take"), std::nullopt, {}, {}, 3);
    // Starting from the two earlier slots shows that new ones are added after them and the list is
    // not cleared.
    std::vector<Drummer::Slot> more = slots;
    const std::vector<std::int64_t> tripletSteps{3, 12, 14};
    Drummer::followSlots(tripletSteps, V::kick, 4, 16, triplets, 2, more);
    // 3 lands on 4, 12 on 16 (bar 1, step 0), 14 on 18.67 rounded to 19.
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more[2].step, 4);
    EXPECT_EQ(more[3].bar, 1);
    EXPECT_EQ(more[3].step, 0);
    EXPECT_EQ(more[4].step, 3);
    // A voice that already sits there adds nothing, nor does a step before the pattern.
    Drummer::followSlots(tripletSteps, V::kick, 4, 16, triplets, 2, more);
    EXPECT_EQ(more.size(), 5u);
    const std::vector<std::int64_t> early{-3};
    Drummer::followSlots(early, V::snare, 4, 16, triplets, 2, more);
    EXPECT_EQ(more.size(), 5u);
}

TEST(DrummerLineTokens, Fitting) {
    struct Case {
        const char* line;
        int perBeat, steps;
        const char* tokens;
    };
    // A 12-character line on a grid of 4 is read as triplets, whose steps land on 0, 1 and 3 of
    // each beat: "xxx" becomes "xx-x". A line that is too short repeats its last beat. One that is
    // too long loses beats before its last, so 16 steps cut to 12 keep the first two beats and the
    // closing one. Bar signs are removed, and an empty line gives rests.
    const Case cases[] = {
        {"x---x---", 4, 12, "x---x---x---"},
        {"x--x--x--x--", 4, 16, "x---x---x---x---"},
        {"x--x--x--x--", 4, 8, "x---x---"},
        {"xxxxxxxxxxxx", 4, 8, "xx-xxx-x"},
        {"x-o|", 3, 3, "x-o"},
        {"x-------x-------", 4, 16, "x-------x-------"},
        {"x-------x---X---", 4, 20, "x-------x---X---X---"},
        {"x-------x---X--o", 4, 12, "x-------X--o"},
        {"x-------x---X--o", 4, 6, "x-----"},
        {"", 4, 5, "-----"},
        {"x--x--x--x-x", 3, 9, "x--x--x-x"},
        {"x--x--x--x-x", 3, 15, "x--x--x--x-xx-x"},
        {"x-x", 3, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drummer::lineTokens(c.line, c.perBeat, c.steps), c.tokens)
            << c.line << " " << c.perBeat << " " << c.steps;
}

TEST(DrummerHit, EqualityAndHash) {
    const DrummerHit a{V::snare, QuarterNotes(1.5), 90};
    const DrummerHit b{V::snare, QuarterNotes(1.5), 90};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (DrummerHit{V::snare, QuarterNotes(1.5), 91}));
    EXPECT_EQ(std::hash<DrummerHit>{}(a), std::hash<DrummerHit>{}(b));
    // The two zeros compare equal but differ in their bits, so hashing the raw bits would break
    // the rule that equal values have equal hashes.
    const DrummerHit zero{V::kick, QuarterNotes(0.0), 100},
        minusZero{V::kick, QuarterNotes(-0.0), 100};
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(std::hash<DrummerHit>{}(zero), std::hash<DrummerHit>{}(minusZero));
    std::unordered_set<DrummerHit> set{zero, minusZero, a};
    // Three hits go in and two remain, because both zeros count as one.
    EXPECT_EQ(set.size(), 2u);
}

TEST(DrummerContext, Equality) {
    EXPECT_EQ((DrummerContext{true, 2}), (DrummerContext{true, 2}));
    EXPECT_NE((DrummerContext{true, 2}), (DrummerContext{true, 3}));
    // A default context equals one with false and 0, so leaving it out means the same as passing
    // those values.
    EXPECT_EQ(DrummerContext(), (DrummerContext{false, 0}));
}

}  // namespace
}  // namespace cadrillo
