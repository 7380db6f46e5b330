/*
 * Checks hand-written drum patterns, whose rows hold one flag per sixteenth step. The edits return
 * changed copies and take the steps per bar from the caller. Rows are then turned into slots on
 * the Drummer's grid, fitted to the meter, style and time setting, and rows for other pieces take
 * the place of the Drummer's own hits. The last tests go the other way and read rows out of a
 * Drummer plan. Patterns are spelled as text, x for a hit and - for a rest, with spaces ignored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerPlan.h"
#include "core/drums/ManualPattern.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

TEST(ManualPattern, StepsPerBar) {
    struct Case {
        std::int64_t beats, unit, steps;
    };
    // The count is beats * 16 / unit, so 7/8 gives 14. 1/32 would give half a step and is raised
    // to 1, and a meter with a zero in it falls back to 16.
    const Case cases[] = {{4, 4, 16}, {3, 4, 12}, {6, 8, 12}, {7, 8, 14}, {5, 4, 20},
                          {1, 16, 1}, {1, 32, 1}, {4, 0, 16}, {0, 4, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(ManualPattern::stepsPerBar(c.beats, c.unit), c.steps) << c.beats << "/" << c.unit;
}

TEST(ManualPattern, Edits) {
    ManualPattern m;
    m.kick = row("x--- x---");
    m.snare = row("--x-");
    m.others[ManualPiece::ride] = row("xx--");

    // Growing repeats the first bar; shrinking keeps the leading bars; bars clamp to 1-4.
    const auto grown = m.resized(3, 4);
    EXPECT_EQ(grown.bars, 3);
    EXPECT_EQ(grown.kick, row("x--- x--- x---"));
    EXPECT_EQ(grown.snare, row("--x- --x- --x-"));
    EXPECT_EQ(grown.others.at(ManualPiece::ride), row("xx-- xx-- xx--"));
    EXPECT_EQ(grown.resized(0, 4).bars, 1);
    EXPECT_EQ(grown.resized(7, 4).bars, 4);
    // Index 5 counts across bars: with 4 steps per bar it is step 1 of bar 1, turning that bar
    // from x--- into xx--.
    auto two = grown.toggle(ManualPattern::Row::kick, 5, 4).resized(2, 4);
    EXPECT_EQ(two.kick, row("x--- xx--"));

    // Toggling pads a short row first; an index outside the pattern changes nothing.
    EXPECT_EQ(two.toggle(ManualPattern::Row::snare, 6, 4).snare, row("--x- ----"));
    // Two bars of 4 steps make 0 to 7 the valid indexes, so -1 and 8 lie just outside at either
    // end.
    EXPECT_EQ(two.toggle(ManualPattern::Row::snare, -1, 4), two);
    EXPECT_EQ(two.toggle(ManualPattern::Row::snare, 8, 4), two);
    ManualPattern shortRow = two;
    shortRow.snare = row("--x-");
    EXPECT_EQ(shortRow.toggle(ManualPattern::Row::snare, 5, 4).snare, row("--x- -x--"));

    // Copying a bar and pasting it into another.
    const auto [kick, snare] = two.barSteps(1, 4);
    EXPECT_EQ(kick, row("xx--"));
    EXPECT_EQ(snare, row("--x-"));
    // A bar beyond the end of a short row reads as rests rather than failing.
    EXPECT_EQ(shortRow.barSteps(1, 4).second, row("----"));
    // The snare clip has 2 steps for a bar of 4; the missing ones are pasted as rests, so nothing
    // of the old bar shows through.
    const auto pasted = two.pasteBar(row("x-x-"), row("-x"), 0, 4);
    EXPECT_EQ(pasted.kick, row("x-x- xx--"));
    EXPECT_EQ(pasted.snare, row("-x-- --x-"));
    // Bar 2 does not exist in a two-bar pattern, and pasting there must not grow it.
    EXPECT_EQ(two.pasteBar(row("xxxx"), row("xxxx"), 2, 4), two);

    // Other rows.
    EXPECT_EQ(two.otherBarSteps(0, ManualPiece::crash, 4), std::nullopt);
    EXPECT_EQ(two.otherBarSteps(1, ManualPiece::ride, 4), row("xx--"));
    // Toggling a piece that has no row creates one at the full pattern length, here 8 steps,
    // before setting the step.
    const auto crash = two.toggleOther(ManualPiece::crash, 4, 4);
    EXPECT_EQ(crash.others.at(ManualPiece::crash), row("---- x---"));
    EXPECT_EQ(two.toggleOther(ManualPiece::crash, 9, 4), two);
}

// Collects the steps of one bar as a set, so order and doubled hits are lost; a test that cares
// about doubles has to count the slots itself.
Steps stepsOf(const std::vector<Slot>& slots, std::int64_t bar) {
    Steps out;
    for (const auto& s : slots)
        if (s.bar == bar) out.insert(s.step);
    return out;
}

// Looks up the grid from the settings' current style, so a change of style between calls takes
// effect. Passing no piece makes the row count as something other than kick and snare.
std::vector<Slot> rowSlots(const ManualPattern& m, const std::vector<bool>& r,
                           const DrummerSettings& s, std::int64_t bars, std::int64_t beats,
                           std::int64_t unit, std::optional<P> piece = P::kickSnare) {
    const auto g = Drummer::grid(s.style, beats, unit);
    return ManualPattern::rowSlots(r, V::kick, piece, m, s, g.perBeat, g.perBar, bars, beats, unit);
}

TEST(ManualPatternRows, FittedToTheMeterAndRepeated) {
    DrummerSettings s(S::rock, 1);
    ManualPattern m;
    m.bars = 2;
    const auto r = row("x-------x---x--- ----x-----------");
    const auto slots = rowSlots(m, r, s, 3, 4, 4);
    EXPECT_EQ(stepsOf(slots, 0), (Steps{0, 8, 12}));
    EXPECT_EQ(stepsOf(slots, 1), (Steps{4}));
    // Bar 2 wraps round to the first bar of the two-bar pattern.
    EXPECT_EQ(stepsOf(slots, 2), (Steps{0, 8, 12}));
    for (const auto& slot : slots) {
        EXPECT_EQ(slot.role.kind(), Kind::main);
        EXPECT_EQ(slot.piece, P::kickSnare);
        EXPECT_FALSE(slot.velocity);
    }
    // A 16-step row in 3/4 keeps its last beat at the bar's end.
    m.bars = 1;
    EXPECT_EQ(stepsOf(rowSlots(m, row("x-------x---x---"), s, 1, 3, 4), 0), (Steps{0, 8}));
    // A 12-step row in 4/4 gets four off steps.
    EXPECT_EQ(stepsOf(rowSlots(m, row("x---x---x--x"), s, 1, 4, 4), 0), (Steps{0, 4, 8, 11}));
    // Half time spreads one pattern bar over two region bars.
    s.time = DrummerTime::half;
    // Step positions double: 0, 4, 8 and 12 become 0, 8, 16 and 24, and the last two fall on steps
    // 0 and 8 of the second bar.
    const auto half = rowSlots(m, row("x---x---x---x---"), s, 2, 4, 4);
    EXPECT_EQ(stepsOf(half, 0), (Steps{0, 8}));
    EXPECT_EQ(stepsOf(half, 1), (Steps{0, 8}));
    // Double time plays the even steps twice.
    s.time = DrummerTime::double_;
    // The hits on 0, 2 and 8 halve to 0, 1 and 4, then repeat half a bar later as 8, 9 and 12.
    EXPECT_EQ(stepsOf(rowSlots(m, row("x-x-----x-------"), s, 1, 4, 4), 0),
              (Steps{0, 1, 4, 8, 9, 12}));
    // Time changes only kick and snare.
    EXPECT_EQ(stepsOf(rowSlots(m, row("x-x-----x-------"), s, 1, 4, 4, std::nullopt), 0),
              (Steps{0, 2, 8}));
    // On a triplet grid sixteenths 0-3 fall on triplets 0, 1, 2 and 2.
    s.time = DrummerTime::normal;
    s.setStyle(S::jazz);
    // Sixteenth 4 starts the second beat and lands on triplet 3; sixteenth 12 starts the fourth
    // and lands on 9.
    EXPECT_EQ(stepsOf(rowSlots(m, row("xxxx x-------x---"), s, 1, 4, 4), 0),
              (Steps{0, 1, 2, 3, 9}));
    // Sixteenths 2 and 3 share triplet 2 and must merge into one slot. The count is checked
    // because a set of steps would hide a double.
    EXPECT_EQ(rowSlots(m, row("--xx"), s, 1, 4, 4).size(), 1u);
    EXPECT_TRUE(rowSlots(m, row("x"), s, 0, 4, 4).empty());
}

TEST(ManualPatternRows, OtherPiecesReplaceTheDrummersOwn) {
    DrummerSettings s(S::rock, 1);
    // Covers the cases that replacement must tell apart: main hits on two ride voices, a fill on a
    // third, another piece's hit, and a ghost with no piece.
    const std::vector<Slot> planned{
        Slot::make(V::ride, 0, 0, Slot::Role::main(), P::cymbals),
        Slot::make(V::rideBell, 0, 2, Slot::Role::main(), P::cymbals),
        Slot::make(V::rideCrash, 0, 4, Slot::Role::fill(90)),
        Slot::make(V::closedHat, 0, 6, Slot::Role::main(), P::hiHat),
        Slot::make(V::snare, 0, 6, Slot::Role::ghost()),
    };
    auto plannedWith = [&](ManualPattern m) {
        s.manual = m;
        return ManualPattern::otherSlots(planned, s, 4, 16, 1, 4, 4);
    };
    EXPECT_EQ(plannedWith(ManualPattern()), planned);
    ManualPattern m;
    m.others[ManualPiece::ride] = row("---x------------");
    auto out = plannedWith(m);
    // The ride's own hits go, its fill stays, and the row plays.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], planned[2]);
    // The row's slot is appended last although its step 3 comes before the fill's step 4, so the
    // result is not in step order.
    EXPECT_EQ(out[3], Slot::make(V::ride, 0, 3, Slot::Role::main()));
    // A muted row takes the fills with it and plays nothing.
    m.othersMuted.insert(ManualPiece::ride);
    out = plannedWith(m);
    EXPECT_EQ(out, (std::vector<Slot>{planned[3], planned[4]}));
    // A muted piece without a row changes nothing.
    m.others.clear();
    // An empty row counts as no row, so the crash mute is ignored just like that of the hi-hat,
    // which has no entry at all.
    m.others[ManualPiece::crash] = row("");
    m.othersMuted = {ManualPiece::hiHat, ManualPiece::crash};
    out = plannedWith(m);
    EXPECT_EQ(out, planned);
}

TEST(ManualPatternFromDrummer, KickAndSnareOfOneBar) {
    DrummerSettings s(S::rock, 12);
    // High complexity and ghost notes make the Drummer add hits that the pattern has to leave out.
    s.complexity = 100;
    s.ghostNotes = 100;
    s.snare = SnareSound::sideStick;
    s.tempo = MeterBPM(100);
    const auto m = ManualPattern::fromDrummer(s, 4, 4);
    EXPECT_EQ(m.bars, 1);
    EXPECT_FALSE(m.kickMuted || m.snareMuted);
    EXPECT_TRUE(m.others.empty());
    // Builds the expected rows independently, from a one-bar plan without fills.
    DrummerSettings planned = s;
    planned.fillAmount = 0;
    const auto [grid, slots] = Drummer::plan(planned, 1, 4, 4, false);
    std::vector<bool> kick(16), snare(16);
    bool sideStick = false, skipped = false;
    for (const auto& slot : slots) {
        const auto kind = slot.role.kind();
        // A hit belongs in the pattern when it is a main or accent of the kick and snare piece and
        // sits exactly on its step; a shifted hit has no place in a row of flags.
        const bool counts = slot.piece == P::kickSnare && slot.offset == QuarterNotes(0) &&
                            (kind == Kind::main || kind == Kind::accent);
        if (!counts) {
            skipped = skipped || Drummer::isKickSnareVoice(slot.voice);
            continue;
        }
        if (slot.voice == V::kick) kick[static_cast<std::size_t>(slot.step)] = true;
        if (slot.voice == V::sideStick) {
            snare[static_cast<std::size_t>(slot.step)] = true;
            sideStick = true;
        }
    }
    // These two checks keep the comparison below from passing on a plan with no side stick or with
    // nothing to filter out.
    EXPECT_TRUE(sideStick);
    EXPECT_TRUE(skipped) << "extra and ghost hits are left out";
    EXPECT_EQ(m.kick, kick);
    EXPECT_EQ(m.snare, snare);
}

TEST(ManualPatternFromDrummer, DrummerRow) {
    DrummerSettings s(S::rock, 12);
    s.fillAmount = 100;
    s.ghostNotes = 100;
    // Fixes the hi-hat pattern so that the steps checked below do not depend on the Drummer's own
    // choice.
    s.pieces[P::hiHat] = PieceChoice::pattern(1);
    const auto hat = ManualPattern::drummerRow(ManualPiece::hiHat, 2, s, 4, 4);
    ASSERT_EQ(hat.size(), 32u);
    EXPECT_EQ(hat[0], true);
    EXPECT_EQ(hat[1], false);
    EXPECT_EQ(hat[2], true);
    // Fills off: the snare row has no fill in its last beat; ghosts are left out.
    const auto floor = ManualPattern::drummerRow(ManualPiece::floorTom, 2, s, 4, 4);
    EXPECT_TRUE(std::none_of(floor.begin(), floor.end(), [](bool b) { return b; }));
    // The piece's own manual row is ignored; the others still replace the Drummer's.
    s.manual = ManualPattern();
    s.manual->kick = row("x---------------");
    s.manual->snare = row("----x-------x---");
    s.manual->others[ManualPiece::hiHat] = row("x---------------");
    // The manual hi-hat row has a single hit per bar, so a result equal to the earlier one shows
    // that it was not used.
    EXPECT_EQ(ManualPattern::drummerRow(ManualPiece::hiHat, 2, s, 4, 4), hat);
    s.manual->others[ManualPiece::ride] = row("x-x-x-x-x-x-x-x-");
    s.manual->others[ManualPiece::hiHat] = row("");
    const auto ride = ManualPattern::drummerRow(ManualPiece::ride, 1, s, 4, 4);
    // The manual ride row has a hit on every even step, yet none may appear here.
    EXPECT_EQ(ride, std::vector<bool>(16));
    // Triplet steps 0, 1, 2 of a beat land on sixteenths 0, 1 and 3.
    DrummerSettings jazz(S::jazz, 4);
    jazz.setStyle(S::jazz);
    jazz.pieces[P::cymbals] = PieceChoice::pattern(3);  // triplets on the ride
    jazz.fillAmount = 0;
    const auto triplets = ManualPattern::drummerRow(ManualPiece::ride, 1, jazz, 4, 4);
    // A triplet is 4/3 of a sixteenth, so triplets 1 and 2 lie at 1.33 and 2.67 and round to 1 and
    // 3. Beats reading x--x have no middle triplet.
    EXPECT_EQ(triplets, row("xx-x x--x xx-x x--x"));
}

}  // namespace
}  // namespace cadrillo
