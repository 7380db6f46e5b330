/*
 * Checks the stages that turn planned drum slots into a played feel: hat dynamics, double and half
 * time, jazz softening, velocity and timing taken from grooves, kick and snare in compound metres,
 * and math rock groups. The tests pass settings, often with a short list of slots, to static
 * Drummer functions and compare the voices, steps, roles and velocities that come back. Many
 * checks go by index, so they also pin the order in which slots are returned. Where a result
 * depends on random draws, the test either checks a rule that holds for every draw or searches for
 * a seed whose draws fit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/drums/BarPlace.h"
#include "core/drums/DrummerBook.h"
#include "core/drums/DrummerFeel.h"
#include "core/drums/DrummerPlan.h"
#include "core/drums/MathRock.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

// The slot is taken by value, so the caller's slot stays as it was. Passing nullopt would clear
// the velocity.
Slot with(Slot slot, std::optional<double> velocity) {
    slot.velocity = velocity;
    return slot;
}

// Within a bar the velocities are sorted from loud to soft and dealt to accents first, then to
// slots on the beat, then to off-beats. The accent then gains 6 percent and off-beats drop to 80
// percent. So 100, 90, 80, 70 become 106, 90, 64, 56, and the second case reaches the same result
// from another arrangement of the same values.
TEST(DrummerHatDynamics, LoudestToAccentsThenBeatsThenOffBeats) {
    struct Case {
        const char* what;
        std::vector<Slot> slots;
        std::vector<double> velocities;
    };
    // In the third case bar 1 holds 100 and 40, so its beat on step 0 gets 100 and its off-beat
    // gets 40 x 0.8 = 32. The 50 in bar 0 has nothing to trade with and becomes 40, and the fill
    // keeps its 120. In the last case 125 x 1.06 is 132.5, which the cap brings down to 127.
    const Case cases[] = {
        {"as recorded",
         {with(Slot::make(V::closedHat, 0, 0, Slot::Role::accent()), 100),
          with(Slot::make(V::closedHat, 0, 4, Slot::Role::main()), 90),
          with(Slot::make(V::closedHat, 0, 2, Slot::Role::main()), 80),
          with(Slot::make(V::closedHat, 0, 6, Slot::Role::main()), 70)},
         {106, 90, 64, 56}},
        {"whatever the groove had",
         {with(Slot::make(V::ride, 0, 0, Slot::Role::accent()), 70),
          with(Slot::make(V::ride, 0, 4, Slot::Role::main()), 80),
          with(Slot::make(V::ride, 0, 2, Slot::Role::main()), 100),
          with(Slot::make(V::ride, 0, 6, Slot::Role::main()), 90)},
         {106, 90, 64, 56}},
        {"each bar alone; fills and slots without velocity left out",
         {with(Slot::make(V::closedHat, 0, 2, Slot::Role::main()), 50),
          with(Slot::make(V::closedHat, 1, 2, Slot::Role::main()), 100),
          with(Slot::make(V::closedHat, 0, 4, Slot::Role::fill(120)), 120),
          Slot::make(V::closedHat, 0, 8, Slot::Role::main()),
          with(Slot::make(V::closedHat, 1, 0, Slot::Role::main()), 40)},
         {40, 32, 120, -1, 100}},
        {"capped at 127", {with(Slot::make(V::openHat, 0, 0, Slot::Role::accent()), 125)}, {127}},
    };
    for (const auto& c : cases) {
        const auto out = Drummer::hatDynamics(c.slots, 4);
        ASSERT_EQ(out.size(), c.velocities.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // An expected value of -1 marks a slot that must come back without a velocity. In the
            // other branch value_or(-1) turns a missing velocity into an ordinary mismatch.
            if (c.velocities[i] < 0) {
                EXPECT_FALSE(out[i].velocity) << c.what;
            } else {
                EXPECT_DOUBLE_EQ(out[i].velocity.value_or(-1), c.velocities[i]) << c.what << i;
            }
        }
    }
}

// The kicks on steps 3 and 5 differ in role as well as place: double time may drop the main one
// between the beats but must leave the fill hit alone.
TEST(DrummerTimeFeel, DoubleAndHalfTime) {
    const std::vector<Slot> slots{
        Slot::make(V::kick, 0, 0, Slot::Role::main(), P::kickSnare),
        Slot::make(V::kick, 0, 3, Slot::Role::main(), P::kickSnare),
        Slot::make(V::kick, 0, 5, Slot::Role::fill(90)),
        Slot::make(V::closedHat, 0, 4, Slot::Role::main(), P::hiHat),
        Slot::make(V::closedHat, 0, 6, Slot::Role::accent(), P::hiHat),
        with(Slot::make(V::snare, 0, 4, Slot::Role::main(), P::kickSnare), 90),
        with(Slot::make(V::snare, 0, 12, Slot::Role::accent(), P::kickSnare), 110),
    };
    DrummerSettings s(S::rock, 1);
    // With the time setting left at its default, the slots pass through unchanged.
    EXPECT_EQ(Drummer::timeFeel(slots, s, 4), slots);
    s.time = DrummerTime::double_;
    // The tempo limit for thinning lies between 110 and 111: at 110 double time keeps every kick,
    // and one step above it the kick on step 3 goes.
    s.tempo = MeterBPM(110);
    auto out = Drummer::timeFeel(slots, s, 4);
    EXPECT_EQ(out.size(), slots.size());
    s.tempo = MeterBPM(111);
    out = Drummer::timeFeel(slots, s, 4);
    ASSERT_EQ(out.size(), slots.size() - 1);
    // With the kick on step 3 gone, later slots move down one index: out[1] is the fill kick,
    // out[2] and out[3] the hats, out[4] and out[5] the snares.
    EXPECT_EQ(out[1], slots[2]);
    EXPECT_EQ(out[2].voice, V::openHat);
    // The hat level follows the place in the beat and not the role: the main hat on step 4 gets
    // 96, the accented one between beats only 84.
    EXPECT_EQ(out[2].velocity, 96);
    EXPECT_EQ(out[3].velocity, 84);
    // The snare recorded at 90 rises to 104, while the one already at 110 is not pulled down.
    EXPECT_EQ(out[4].velocity, 104);
    EXPECT_EQ(out[5].velocity, 110);
    s.tempo.reset();
    s.hiHat = HiHatPosition::closed;
    out = Drummer::timeFeel(slots, s, 4);
    // Index 2 is a hat only if the kick on step 3 was dropped again, so an unset tempo thins just
    // as a fast one does. The explicit closed position wins over the open hat that double time
    // picks by itself.
    EXPECT_EQ(out[2].voice, V::closedHat);
    // Half time lifts the backbeat and thins nothing.
    s.time = DrummerTime::half;
    s.hiHat = HiHatPosition::auto_;
    out = Drummer::timeFeel(slots, s, 4);
    ASSERT_EQ(out.size(), slots.size());
    EXPECT_EQ(out[3].voice, V::closedHat);
    EXPECT_EQ(out[5].velocity, 104);
}

// Kicks and snares without a velocity get soft defaults: 60 for a kick on the beat, 52 for one off
// it (step 4 with three steps to a beat), 66 for the snare. Recorded hits of 90 come down to 70 on
// the kick and 72 on the snare, and the ghost note stays without a velocity.
TEST(DrummerJazzFeel, FeatheredKickSoftSnareAndThePedal) {
    const std::vector<Slot> slots{
        Slot::make(V::kick, 0, 0, Slot::Role::main(), P::kickSnare),
        with(Slot::make(V::kick, 1, 0, Slot::Role::main(), P::kickSnare), 90),
        Slot::make(V::kick, 1, 4, Slot::Role::main(), P::kickSnare),
        Slot::make(V::snare, 1, 3, Slot::Role::main(), P::kickSnare),
        with(Slot::make(V::snare, 1, 6, Slot::Role::extra(), P::kickSnare), 90),
        Slot::make(V::snare, 1, 7, Slot::Role::ghost()),
    };
    DrummerSettings s(S::jazz, 1);
    s.setStyle(S::jazz);
    const auto out = Drummer::jazzFeel(slots, s, 3, 12);
    // The planned slots keep their indices and the four pedal hats follow them, which is why the
    // loop below starts at slots.size().
    ASSERT_EQ(out.size(), slots.size() + 4);
    EXPECT_EQ(out[0].velocity, 60);
    EXPECT_EQ(out[1].velocity, 70);
    EXPECT_EQ(out[2].velocity, 52);
    EXPECT_EQ(out[3].velocity, 66);
    EXPECT_EQ(out[4].velocity, 72);
    EXPECT_FALSE(out[5].velocity);
    for (std::size_t i = slots.size(); i < out.size(); ++i)
        EXPECT_EQ(out[i].voice, V::pedalHat);
    // Outside jazz the function must return its input unchanged, with no pedal added.
    s.setStyle(S::rock);
    EXPECT_EQ(Drummer::jazzFeel(slots, s, 4, 16), slots);
}

TEST(DrummerGrooveFeel, VelocitiesAndTimingFromTheGrooves) {
    for (auto style : {S::rock, S::pop, S::jazz, S::mathRock, S::heavy}) {
        DrummerSettings s(style, 6);
        s.setStyle(style);
        const auto g = Drummer::grid(style, 4, 4);
        s.generator = 2;  // the book's slots without the feel
        auto plain = Drummer::bookSlots(s, g.perBeat, g.perBar, false, 4, 4, 4, g.quartersPerBar);
        // Slots that already carry a velocity are removed, so any velocity found after grooveFeel
        // was put there by it.
        std::erase_if(plain, [](const Slot& x) { return x.velocity.has_value(); });
        s.generator = 3;
        const auto felt =
            Drummer::grooveFeel(plain, s, g.perBeat, g.perBar, false, g.quartersPerBar);
        // Pop must stay exactly on the grid, jazz may stray twice as far as the other styles, and
        // the 1e-12 added below only absorbs rounding.
        const double limit = style == S::pop ? 0 : style == S::jazz ? 0.06 : 0.03;
        int copied = 0;
        for (std::size_t i = 0; i < plain.size() && i < felt.size(); ++i) {
            EXPECT_LE(std::abs(felt[i].recorded.value()), limit + 1e-12) << enumName(style);
            if (!felt[i].velocity) continue;
            ++copied;
            // Only hits of 50 or more are copied (jazz softens them afterwards).
            const bool kickOrSnare = felt[i].voice == V::kick || felt[i].voice == V::snare;
            if (kickOrSnare && style != S::jazz) {
                EXPECT_GE(*felt[i].velocity, 50) << enumName(style);
            }
        }
        // Slots without a velocity are skipped above, so this makes sure the loop tested at least
        // one copied hit for each style.
        EXPECT_GT(copied, 0) << enumName(style);
    }
}

// A compound beat is six steps long. At complexity 0 kick and snare alternate beat by beat, so a
// 12-step bar has a kick on 0 and a snare on 6, and a 24-step bar holds two such pairs.
TEST(DrummerCompoundKickSnare, DottedQuarters) {
    DrummerSettings s(S::rock, 2);
    s.complexity = 0;
    auto out = Drummer::compoundKickSnare(s, 12, 2);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], Slot::make(V::kick, 0, 0, Slot::Role::main(), P::kickSnare));
    EXPECT_EQ(out[1], Slot::make(V::snare, 0, 6, Slot::Role::main(), P::kickSnare));
    EXPECT_EQ(out[3].bar, 1);
    out = Drummer::compoundKickSnare(s, 24, 1);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].voice, V::kick);
    EXPECT_EQ(out[3].voice, V::snare);
    // Full complexity adds one extra hit two steps before each next beat, on 4 and 10, which gives
    // four slots in a single bar.
    s.complexity = 100;
    out = Drummer::compoundKickSnare(s, 12, 1);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], Slot::make(V::kick, 0, 4, Slot::Role::extra(), P::kickSnare));
    EXPECT_EQ(out[3].step, 10);
    // The planner uses it for 6/8.
    s.complexity = 0;
    // Fills and ghost notes are turned off so that nothing but the basic pattern can put kicks or
    // snares into the plan.
    s.fillAmount = 0;
    s.ghostNotes = 0;
    for (const auto& slot : Drummer::plan(s, 2, 6, 8, false).second)
        if (slot.piece == P::kickSnare) {
            EXPECT_EQ(slot.step % 6, 0);
            EXPECT_EQ(slot.voice, slot.step == 0 ? V::kick : V::snare);
        }
}

TEST(DrummerMathRock, GroupsOfTwoAndThree) {
    DrummerSettings s(S::mathRock, 3);
    for (std::int64_t bar = 0; bar < 20; ++bar) {
        // Asking for bar + 1 bars makes the wanted bar the last one generated; earlier bars are
        // filtered out below.
        const auto slots = Drummer::mathRockGroups(s, 16, bar + 1);
        std::vector<std::int64_t> kicks;
        for (const auto& slot : slots)
            if (slot.bar == bar && slot.voice == V::kick) kicks.push_back(slot.step);
        ASSERT_FALSE(kicks.empty());
        EXPECT_EQ(kicks.front(), 0);
        std::vector<std::int64_t> sizes;
        // Each group starts with a kick, so the distance to the next kick is the group's size. The
        // last group is measured to the bar's end at 16.
        for (std::size_t i = 0; i < kicks.size(); ++i)
            sizes.push_back((i + 1 < kicks.size() ? kicks[i + 1] : 16) - kicks[i]);
        // 2s and 3s while more than 4 steps remain, then 2, 2 or a 3.
        std::int64_t left = 16;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // The rule keeps a single leftover step from arising: from 5, a 2 leaves 3 and a 3
            // leaves 2, while a 3 taken from 4 would leave 1.
            if (left > 4) {
                EXPECT_TRUE(sizes[i] == 2 || sizes[i] == 3);
            } else {
                EXPECT_EQ(sizes[i], left == 4 ? 2 : left);
            }
            left -= sizes[i];
        }
        EXPECT_EQ(left, 0);
    }
    // An eight-step bar with two draws of 2 ends in 2, 2.
    std::uint32_t seed = 0;
    // Draws below 0.5 mean groups of 2. Two of them leave 4 of the 8 steps, which the ending rule
    // must split into 2 and 2, so the whole pattern is known in advance.
    while (
        !(Drummer::unitRandom(seed, {6, 0, 0}) < 0.5 && Drummer::unitRandom(seed, {6, 0, 1}) < 0.5))
        ++seed;
    s.seed = seed;
    const auto eight = Drummer::mathRockGroups(s, 8, 1);
    std::vector<std::pair<V, Kind>> got;
    for (const auto& slot : eight)
        got.emplace_back(slot.voice, slot.role.kind());
    // Each group is a kick and one answering hit, and the answers alternate between hat and snare.
    // Only the kick that opens the bar is an accent.
    const std::vector<std::pair<V, Kind>> expected{
        {V::kick, Kind::accent}, {V::closedHat, Kind::main}, {V::kick, Kind::main},
        {V::snare, Kind::main},  {V::kick, Kind::main},      {V::closedHat, Kind::main},
        {V::kick, Kind::main},   {V::snare, Kind::main}};
    EXPECT_EQ(got, expected);
}

// Of the hits at one place a single one survives, whatever the input order: the kick beats hat and
// tom, and the hat beats the clap. A different offset makes a different place, so the late hat is
// kept.
TEST(DrummerMathRock, MergeKeepsTheMoreImportantVoice) {
    const Slot kick = Slot::make(V::kick, 0, 0, Slot::Role::main());
    const Slot hat = Slot::make(V::closedHat, 0, 0, Slot::Role::main());
    const Slot clap = Slot::make(V::clap, 0, 0, Slot::Role::main());
    const Slot tom = Slot::make(V::floorTom, 0, 0, Slot::Role::main());
    Slot later = hat;
    later.offset = QuarterNotes(0.1);
    EXPECT_EQ(Drummer::mathRockMerge({hat, kick}), (std::vector<Slot>{kick}));
    EXPECT_EQ(Drummer::mathRockMerge({kick, hat, tom}), (std::vector<Slot>{kick}));
    EXPECT_EQ(Drummer::mathRockMerge({clap, hat}), (std::vector<Slot>{hat}));
    EXPECT_EQ(Drummer::mathRockMerge({hat, clap}), (std::vector<Slot>{hat}));
    EXPECT_EQ(Drummer::mathRockMerge({hat, later}), (std::vector<Slot>{hat, later}));
}

// Which kick and snare choice means groups depends on the generator: index 2 for generator 2, the
// last entry of the option list for generator 3. With no choice made, generator 2 uses groups and
// the default settings do not.
TEST(DrummerMathRock, WhenGroupsPlayAndTheLeadVoice) {
    DrummerSettings s(S::mathRock, 3);
    EXPECT_FALSE(Drummer::mathRockUsesGroups(s));
    s.generator = 2;
    EXPECT_TRUE(Drummer::mathRockUsesGroups(s));
    s.pieces[P::kickSnare] = PieceChoice::pattern(1);
    EXPECT_FALSE(Drummer::mathRockUsesGroups(s));
    s.pieces[P::kickSnare] = PieceChoice::pattern(2);
    EXPECT_TRUE(Drummer::mathRockUsesGroups(s));
    s.generator = 3;
    // The size is made signed before 1 is subtracted, because pattern indices are signed.
    const auto last = static_cast<std::int64_t>(DrummerBook::mathRockKickSnareOptions().size()) - 1;
    s.pieces[P::kickSnare] = PieceChoice::pattern(last - 1);
    EXPECT_FALSE(Drummer::mathRockUsesGroups(s));
    s.pieces[P::kickSnare] = PieceChoice::pattern(last);
    EXPECT_TRUE(Drummer::mathRockUsesGroups(s));
    s.pieces[P::kickSnare] = PieceChoice::off();
    EXPECT_FALSE(Drummer::mathRockUsesGroups(s));

    struct Case {
        HandLead lead;
        HiHatPosition hat;
        CymbalSound cymbal;
        std::int64_t loudness;
        std::optional<V> voice;
    };
    const Case cases[] = {
        {HandLead::hiHat, HiHatPosition::auto_, CymbalSound::auto_, 80, V::closedHat},
        {HandLead::hiHat, HiHatPosition::wideOpen, CymbalSound::auto_, 80, V::openHat},
        {HandLead::toms, HiHatPosition::auto_, CymbalSound::auto_, 80, V::floorTom},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::crash2, 80, V::crash2},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, 80, V::ride},
    };
    for (const auto& c : cases) {
        DrummerSettings l(S::mathRock, 3);
        l.lead = c.lead;
        l.hiHat = c.hat;
        l.cymbalSound = c.cymbal;
        l.loudness = c.loudness;
        EXPECT_EQ(Drummer::leadVoice(l), c.voice);
    }
    // Style and loudness both differ from the ride case above, and the automatic cymbal is now a
    // crash. Turning the cymbals off leaves no lead voice at all, hence the optional result.
    DrummerSettings rock(S::rock, 3);
    rock.lead = HandLead::cymbals;
    rock.loudness = 90;
    EXPECT_EQ(Drummer::leadVoice(rock), V::crash);
    rock.pieces[P::cymbals] = PieceChoice::off();
    EXPECT_EQ(Drummer::leadVoice(rock), std::nullopt);
}

}  // namespace
}  // namespace cadrillo
