/*
 * Checks edits of velocity and pitch: dragging velocities, the fixed and random transforms, and
 * the colour shown for a velocity. NoteVelocity::apply takes its random generator from the caller,
 * so the tests can pass a seeded engine for repeatable results or a made-up generator that returns
 * only extremes. Those generators show that random results keep to their limits whatever is drawn.
 * Velocities stay within 1 to 127, and the arguments include values at the 64-bit limits, where
 * careless arithmetic would overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/editing/NoteVelocity.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using NoteVelocity::DragMode;
using NoteVelocity::Transform;
using testsupport::makePartNote;
using testsupport::pitchesOf;
using testsupport::startsOf;
using testsupport::tick;
using testsupport::ticks;

namespace {

std::vector<int> velocitiesOf(const std::vector<PartNote>& notes) {
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back(n.velocity);
    return out;
}

// A generator at its worst for a transform: always the lowest value, always the highest,
// or the two by turns.
struct AdversarialGenerator {
    enum class Mode { lowest, highest, alternating };
    using result_type = std::uint64_t;
    // The static min and max are what the standard library asks of a uniform random bit generator.
    // Here they span all 64 bits.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    Mode mode = Mode::lowest;
    bool high = false;
    result_type operator()() {
        // The flag flips before it is read, so the first alternating call sets it to true and
        // returns the lowest value, the second returns the highest. Tests that count draws rely on
        // the lowest coming first.
        if (mode == Mode::alternating) high = !high;
        return mode == Mode::highest || (mode == Mode::alternating && !high) ? max() : min();
    }
};

// A generator with a small range that is not a power of two, stuck at its top: a rejecting
// draw would never end on it.
struct StuckSmallGenerator {
    using result_type = std::uint32_t;
    // Seven values starting at 3, so a draw has to subtract min() and cannot simply mask bits.
    static constexpr result_type min() { return 3; }
    static constexpr result_type max() { return 9; }
    result_type operator()() { return max(); }
};

NoteEdit applied(const Transform& t, const std::vector<PartNote>& notes,
                 const NoteSelection& selection, double partLength = 8) {
    // The signature asks for a generator even where a transform draws nothing. A fixed seed keeps
    // runs alike, and the cases using this helper do not depend on the numbers drawn.
    std::mt19937 seeded(7);
    return NoteVelocity::apply(t, notes, selection, QuarterNotes(partLength), seeded);
}

}  // namespace

TEST(NoteVelocity, Drags) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 1, 60), makePartNote(62, 1, 1, 100),
                                      makePartNote(64, 2, 1, 30)};
    struct Case {
        const char* what;
        NoteSelection selection;
        std::int64_t delta;
        DragMode mode;
        std::vector<int> velocities;
    };
    // A relative drag keeps the differences between the notes, so the note nearest the limit
    // bounds them all: 100 can rise by only 27, which turns 60 into 87. Downwards 30 can fall by
    // 29, so 60 becomes 31. In same mode the dragged note sets one value for the selection, 30 + 5
    // = 35. The largest delta has to be bounded before it is added, because 60 plus the 64-bit
    // maximum would overflow.
    const Case cases[] = {
        {"relative +50 is limited by the loudest", {0, 1}, 50, DragMode::relative(), {87, 127, 30}},
        {"relative down is limited by the softest",
         {0, 2},
         -50,
         DragMode::relative(),
         {31, 100, 1}},
        {"past limits clamps each", {0, 1}, 50, DragMode::pastLimits(), {110, 127, 30}},
        {"same takes the dragged note's", {0, 1, 2}, 5, DragMode::same(2), {35, 35, 35}},
        {"same clamps", {0, 1}, -500, DragMode::same(1), {1, 1, 30}},
        {"huge deltas do not overflow",
         {0},
         std::numeric_limits<std::int64_t>::max(),
         DragMode::pastLimits(),
         {127, 100, 30}},
    };
    for (const auto& c : cases) {
        const auto r = NoteVelocity::drag(notes, c.selection, c.delta, c.mode);
        EXPECT_EQ(velocitiesOf(r.notes), c.velocities) << c.what;
        EXPECT_EQ(r.selection, c.selection) << c.what;
    }
    // The mode's index must name a note, since same mode has no velocity to start from otherwise.
    for (const auto& mode : {DragMode::same(9), DragMode::same(-1)})
        EXPECT_EQ(NoteVelocity::drag(notes, {0}, 5, mode), NoteEdit::unchanged(notes, {0}));
    // The notes are out of time order on purpose: when nothing valid is selected they must come
    // back exactly as passed, not sorted on the way.
    const std::vector<PartNote> unsorted{makePartNote(60, 2, 1), makePartNote(60, 0, 1)};
    for (const auto& mode : {DragMode::same(0), DragMode::relative(), DragMode::pastLimits()})
        EXPECT_EQ(NoteVelocity::drag(unsorted, {5, -2}, 5, mode),
                  NoteEdit::unchanged(unsorted, {5, -2}))
            << "nothing selected names a note";
}

TEST(NoteVelocity, Transforms) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 1, 64), makePartNote(64, 1, 1, 127),
                                      makePartNote(67, 2, 1, 10), makePartNote(72, 4, 1, 90)};
    struct Case {
        const char* what;
        Transform transform;
        NoteSelection selection;
        std::vector<int> velocities;
        std::vector<int> pitches;
    };
    const std::vector<int> samePitches{60, 64, 67, 72};
    // A crescendo follows time, not index: with starts 0, 1, 2 and 4, the note at 1 gets 20 + 80 *
    // 1/4 = 40. The exponential works on velocity / 127: squared, 64 gives 127 * (64/127)^2, about
    // 32.3, so 32; with 0.5, 10 gives about 35.6, so 36. Reversing pitch exchanges the pitches
    // already present by rank, so 64 stays in the middle; mirroring the intervals would have made
    // it 63.
    const Case cases[] = {
        {"fixed 0 gives 1", Transform::fixedVelocity(0), {0, 2}, {1, 127, 1, 90}, samePitches},
        {"fixed 200 gives 127",
         Transform::fixedVelocity(200),
         {0},
         {127, 127, 10, 90},
         samePitches},
        {"crescendo over the selected starts",
         Transform::crescendo(20, 100),
         {0, 1, 2, 3},
         {20, 40, 60, 100},
         samePitches},
        {"crescendo rounds halves away from zero",
         Transform::crescendo(1, 2),
         {0, 1, 2},
         {1, 2, 2, 90},
         samePitches},
        {"exponential 2",
         Transform::exponentialVelocity(2),
         {0, 1},
         {32, 127, 10, 90},
         samePitches},
        {"exponential below 1 is louder",
         Transform::exponentialVelocity(0.5),
         {2},
         {64, 127, 36, 90},
         samePitches},
        {"exponential NaN keeps",
         Transform::exponentialVelocity(NAN),
         {0},
         {64, 127, 10, 90},
         samePitches},
        {"limiter",
         Transform::velocityLimiter(30, 100),
         {0, 1, 2, 3},
         {64, 100, 30, 90},
         samePitches},
        {"limiter beyond MIDI",
         Transform::velocityLimiter(-5, 500),
         {2},
         {64, 127, 10, 90},
         samePitches},
        {"transposition 12",
         Transform::transposition(12),
         {0, 3},
         {64, 127, 10, 90},
         {72, 64, 67, 84}},
        {"transposition at the integer limit",
         Transform::transposition(std::numeric_limits<std::int64_t>::min()),
         {1},
         {64, 127, 10, 90},
         {60, 0, 67, 72}},
        {"reverse pitch, arpeggio",
         Transform::reversePitch(),
         {0, 1, 2},
         {64, 127, 10, 90},
         {67, 64, 60, 72}},
    };
    for (const auto& c : cases) {
        const auto r = applied(c.transform, notes, c.selection);
        EXPECT_EQ(velocitiesOf(r.notes), c.velocities) << c.what;
        EXPECT_EQ(pitchesOf(r.notes), c.pitches) << c.what;
        // None of these transforms may move a note in time, and none may lose one, so starts are
        // unchanged and the dropped count is zero.
        EXPECT_EQ(startsOf(r.notes), startsOf(notes)) << c.what;
        EXPECT_EQ(r.dropped, 0);
    }

    // 120 + 12 = 132 is past the top pitch, so the note is held at 127 and not removed.
    EXPECT_EQ(
        pitchesOf(applied(Transform::transposition(12), {makePartNote(120, 0, 1)}, {0}).notes),
        std::vector<int>{127});

    // Notes that start together keep the `from` velocity.
    const std::vector<PartNote> chord{makePartNote(60, 1, 1), makePartNote(64, 1, 1),
                                      makePartNote(67, 1, 1)};
    // With one common start, the span from first to last is zero, so the position within it cannot
    // be found by dividing.
    EXPECT_EQ(velocitiesOf(applied(Transform::crescendo(40, 100), chord, {0, 1, 2}).notes),
              (std::vector<int>{40, 40, 40}));
    // In a chord the lowest note takes the highest pitch and the highest note the lowest; the
    // velocities show which note is which once the result is sorted by pitch.
    const std::vector<PartNote> marked{makePartNote(60, 1, 1, 10), makePartNote(64, 1, 1, 20),
                                       makePartNote(67, 1, 1, 30)};
    const auto reversed = applied(Transform::reversePitch(), marked, {0, 1, 2});
    EXPECT_EQ(pitchesOf(reversed.notes), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(velocitiesOf(reversed.notes), (std::vector<int>{30, 20, 10}));
    // Leaving out the middle note still swaps the outer two. Each takes the other's place in the
    // sorted result, so the indices 0 and 2 now stand for exchanged notes.
    const auto outer = applied(Transform::reversePitch(), marked, {0, 2});
    EXPECT_EQ(velocitiesOf(outer.notes), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(outer.selection, (NoteSelection{0, 2})) << "the selection follows its notes";

    EXPECT_EQ(applied(Transform::fixedVelocity(10), notes, {}), NoteEdit::unchanged(notes, {}));
    EXPECT_EQ(applied(Transform::fixedVelocity(10), notes, {8}), NoteEdit::unchanged(notes, {8}));
}

// Equality covers both the kind and its values: a random velocity and a limiter with the same 1
// and 2 must differ, and so must two crescendos with their ends swapped.
TEST(NoteVelocity, TransformsCompareByTheirCaseAndValues) {
    EXPECT_EQ(Transform::crescendo(1, 2), Transform::crescendo(1, 2));
    EXPECT_NE(Transform::crescendo(1, 2), Transform::crescendo(2, 1));
    EXPECT_NE(Transform::randomVelocity(1, 2), Transform::velocityLimiter(1, 2));
    EXPECT_NE(Transform::randomPitch(3), Transform::transposition(3));
    EXPECT_EQ(Transform::reversePitch(), Transform::reversePitch());
    EXPECT_EQ(DragMode::same(3), DragMode::same(3));
    EXPECT_NE(DragMode::same(3), DragMode::same(4));
}

// The random transforms against generators at their worst: every result stays a note of the
// part, and the lowest and highest draws are the ends of each range.
TEST(NoteVelocity, RandomTransformsStayInBoundsWhateverTheGenerator) {
    const double partLength = 4;
    // The notes already sit at the limits: lowest and highest pitch and velocity, one at the very
    // start, one ending at the part's end and one only a tick long. Any shift that is not bounded
    // shows up at once.
    const std::vector<PartNote> notes{makePartNote(0, 0, 0.5, 1), makePartNote(60, 1, 1, 64),
                                      makePartNote(127, 3.9, 0.1, 127),
                                      makePartNote(64, 3.5, tick, 100)};
    const NoteSelection all{0, 1, 2, 3};
    // The full 64-bit velocity range holds 2^64 values, a count that does not fit in 64 bits and
    // would wrap to 0 if computed as high - low + 1. The lowest 64-bit value as a pitch range
    // cannot be negated in its own type either.
    const Transform transforms[] = {
        Transform::humanize(10000, 300, 10000),
        Transform::humanize(std::numeric_limits<std::int64_t>::max(), 1, 1),
        Transform::randomVelocity(-50, 500),
        Transform::randomVelocity(std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max()),
        Transform::randomPitch(300),
        Transform::randomPitch(std::numeric_limits<std::int64_t>::min()),
    };
    using Mode = AdversarialGenerator::Mode;
    for (auto mode : {Mode::lowest, Mode::highest, Mode::alternating}) {
        for (const auto& t : transforms) {
            // A fresh generator for each transform, so every alternating run begins with the
            // lowest draw.
            AdversarialGenerator g{mode};
            const auto r = NoteVelocity::apply(t, notes, all, QuarterNotes(partLength), g);
            // Random changes must not remove notes; the selection check below relies on the count
            // staying the same.
            ASSERT_EQ(r.notes.size(), notes.size());
            for (const auto& n : r.notes) {
                EXPECT_GE(n.start, QuarterNotes(0));
                // A note needs at least one tick inside the part, so its start has to stay below
                // the end, and start plus length may reach the end but not pass it.
                EXPECT_LT(n.start, QuarterNotes(partLength)) << "never at the part's end";
                EXPECT_GE(ticks(n.length.value()), 1);
                EXPECT_LE(ticks((n.start + n.length).value()), ticks(partLength));
                EXPECT_GE(n.velocity, 1);
                EXPECT_LE(n.velocity, 127);
                EXPECT_LE(n.pitch, 127);
            }
            EXPECT_EQ(r.selection, all);
        }
    }

    AdversarialGenerator lowest{Mode::lowest}, highest{Mode::highest},
        alternating{Mode::alternating};
    const std::vector<PartNote> one{makePartNote(60, 1, 1, 64)};
    // The generator is taken by reference so that its state survives between calls. That is why
    // the two alternating calls below give first 20 and then 30: each call for one note draws
    // once.
    const auto v = [&](auto& g, std::int64_t lo, std::int64_t hi) {
        return NoteVelocity::apply(Transform::randomVelocity(lo, hi), one, {0}, QuarterNotes(8), g)
            .notes[0]
            .velocity;
    };
    EXPECT_EQ(v(lowest, 20, 30), 20);
    EXPECT_EQ(v(highest, 20, 30), 30);
    EXPECT_EQ(v(alternating, 20, 30), 20);
    EXPECT_EQ(v(alternating, 20, 30), 30);
    EXPECT_EQ(v(highest, 30, 20), 30) << "ends in either order";

    // Humanize at its extremes: a start shift of -t/+t ticks, the velocity ±v, the length ±l.
    const std::vector<PartNote> middle{makePartNote(60, 2, 1, 64)};
    const auto h = [&](auto& g) {
        return NoteVelocity::apply(Transform::humanize(96, 10, 48), middle, {0}, QuarterNotes(8), g)
            .notes[0];
    };
    const auto low = h(lowest), high = h(highest);
    // With 960 ticks to the quarter, the lowest draws give a start of 1920 - 96 = 1824 ticks, a
    // velocity of 64 - 10 = 54 and a length of 960 - 48 = 912 ticks.
    EXPECT_EQ(ticks(low.start.value()), ticks(2) - 96);
    EXPECT_EQ(low.velocity, 54);
    EXPECT_EQ(ticks(low.length.value()), ticks(1) - 48);
    EXPECT_EQ(ticks(high.start.value()), ticks(2) + 96);
    EXPECT_EQ(high.velocity, 74);
    EXPECT_EQ(ticks(high.length.value()), ticks(1) + 48);

    // Getting a result at all is part of the test, since a draw that waits for an acceptable value
    // would hang here. The pitch then has to lie within 60 ± 5.
    StuckSmallGenerator stuck;
    const auto r = NoteVelocity::apply(Transform::randomPitch(5), one, {0}, QuarterNotes(8), stuck);
    EXPECT_GE(r.notes[0].pitch, 55);
    EXPECT_LE(r.notes[0].pitch, 65);
}

TEST(NoteVelocity, SeededGeneratorRepeatsItself) {
    std::vector<PartNote> notes;
    // Forty notes with varied pitches and velocities, the last ending at 10.25 in a part of 16, so
    // there is plenty of room to move.
    for (int i = 0; i < 40; ++i)
        notes.push_back(makePartNote(40 + i, i * 0.25, 0.5, 30 + 2 * i));
    const NoteSelection all = NoteSelection::selectAll(notes);
    for (const auto& t : {Transform::humanize(30, 12, 30), Transform::randomVelocity(10, 120),
                          Transform::randomPitch(7)}) {
        // Two engines with the same seed are needed because each apply advances the engine it is
        // given; reusing one would compare different draws.
        std::mt19937 a(2024), b(2024);
        const auto first = NoteVelocity::apply(t, notes, all, QuarterNotes(16), a);
        EXPECT_EQ(first, NoteVelocity::apply(t, notes, all, QuarterNotes(16), b));
        // Without this check, a transform that did nothing would also pass the comparison of the
        // two runs.
        EXPECT_NE(first.notes, notes) << "the transform changed something";
    }
}

TEST(NoteVelocity, Colours) {
    struct Case {
        std::int64_t velocity;
        RGBColor color;
    };
    // Velocities outside the range take the colour of the nearest end: -40 looks like 1 and 500
    // like 127.
    const Case cases[] = {
        {1, {0.25, 0.45, 1.0}},  {-40, {0.25, 0.45, 1.0}}, {64, {0.45, 0.95, 0.25}},
        {127, {1.0, 0.3, 0.25}}, {500, {1.0, 0.3, 0.25}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteVelocity::color(c.velocity), c.color) << c.velocity;
    // Between the first two stops.
    const auto between = NoteVelocity::color(16);
    // Only the green part is checked, and only for lying strictly between two values, so the exact
    // blending curve is left open.
    EXPECT_GT(between.green, 0.45);
    EXPECT_LT(between.green, 0.85);
}
