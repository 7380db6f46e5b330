/*
 * Checks how a drum part's bars are grouped into phrases, and how written lines, pickups,
 * percussion and the lead hand turn into slots within those bars. Tests that plan slots build
 * settings, turn a bar count into places, and compare the steps, voices or kinds that come back. A
 * bar's place in its phrase runs through much of this, because extra hits, pickups and hat
 * openings depend on it. Where chance decides, the expected value is worked out from the same
 * seeded draws, so the keys passed to those draws here must stay equal to the ones the planning
 * code uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/drums/BarPlace.h"
#include "core/drums/LeadHand.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

TEST(BarPlace, Phrases) {
    struct Case {
        std::int64_t bars;
        std::vector<std::int64_t> lengths;
    };
    // A single bar left over joins the phrase before it. So 13 bars, 8 + 4 + 1, give 8 and 5, and
    // 17 bars, 8 + 8 + 1, give 8 and 9. A count of zero or below still gives one phrase of one
    // bar.
    const Case cases[] = {
        {-1, {1}},    {0, {1}},     {1, {1}},        {2, {2}},        {3, {3}},     {4, {4}},
        {5, {5}},     {6, {4, 2}},  {7, {4, 3}},     {8, {8}},        {9, {9}},     {10, {8, 2}},
        {12, {8, 4}}, {13, {8, 5}}, {14, {8, 4, 2}}, {15, {8, 4, 3}}, {16, {8, 8}}, {17, {8, 9}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> lengths;
        // Where the next phrase has to start. Checking it catches a gap or an overlap that the
        // list of lengths alone would not show.
        std::int64_t at = 0;
        for (const auto& r : BarPlace::phrases(c.bars)) {
            EXPECT_EQ(r.start, at);
            lengths.push_back(r.end - r.start);
            at = r.end;
        }
        EXPECT_EQ(lengths, c.lengths) << c.bars;
    }
    // Seven bars split into 4 and 3. A place holds the phrase's number, the bar's index within it
    // and the phrase's length, so bar 3 closes phrase 0 and bar 4 opens phrase 1.
    const auto places = BarPlace::places(7);
    ASSERT_EQ(places.size(), 7u);
    EXPECT_EQ(places[3], (BarPlace{0, 3, 4}));
    EXPECT_EQ(places[4], (BarPlace{1, 0, 3}));
    EXPECT_EQ(places[6], (BarPlace{1, 2, 3}));
}

// Both texts have one character a step. Hits in the first come out as main hits or accents, hits
// in the second as extra hits, which the settings may leave out.
DrumLine line(V voice, std::string main, std::string extra) {
    return DrumLine{voice, std::move(main), std::move(extra)};
}

// Keeps one bar and one kind, so a test can check accents, main hits and extra hits apart even
// though lineSlots returns them in one list.
Steps stepsOf(const std::vector<Slot>& slots, std::int64_t bar, Kind kind) {
    Steps out;
    for (const auto& s : slots)
        if (s.bar == bar && s.role.kind() == kind) out.insert(s.step);
    return out;
}

TEST(BarPlaceLineSlots, HitsAccentsAndOpenHats) {
    DrummerSettings s(S::rock, 1);
    // Upper-case X marks an accent, at steps 0 and 8. The o at step 4 is still a main hit, but it
    // changes the voice to the open hat while the slot stays with the hi-hat piece.
    const std::vector<DrumLine> lines{line(V::closedHat, "X-x-o-x-X-x-x-x-", "----------------")};
    const auto places = BarPlace::places(1);
    const auto slots = BarPlace::lineSlots(lines, P::hiHat, s, 4, 16, false, places, 4);
    EXPECT_EQ(stepsOf(slots, 0, Kind::accent), (Steps{0, 8}));
    EXPECT_EQ(stepsOf(slots, 0, Kind::main), (Steps{2, 4, 6, 10, 12, 14}));
    for (const auto& slot : slots) {
        EXPECT_EQ(slot.voice, slot.step == 4 ? V::openHat : V::closedHat);
        EXPECT_EQ(slot.piece, P::hiHat);
    }
}

TEST(BarPlaceLineSlots, ExtraHitsFromGeneratorThree) {
    const std::vector<DrumLine> lines{line(V::kick, "x-------x-------", "--x-------x---x-")};
    // One phrase of 4 bars: bar 3 ends it; step 14 is on the last beat.
    const auto places = BarPlace::places(4);
    ASSERT_EQ(places[1].length, 4);
    struct Case {
        const char* what;
        std::function<void(DrummerSettings&)> set;
        std::int64_t bars;
        std::vector<Steps> extras;  // per bar
    };
    // The extra line has hits at steps 2, 10 and 14. The cases pin three levels: none at 29, just
    // the last beat of a phrase's final bar at 45, and every bar at 60.
    const Case cases[] = {
        {"complexity 45: only the last beat of phrase-final bars",
         [](auto& s) { s.complexity = 45; },
         4,
         {{}, {}, {}, {14}}},
        {"complexity 60: everywhere",
         [](auto& s) { s.complexity = 60; },
         4,
         {{2, 10, 14}, {2, 10, 14}, {2, 10, 14}, {2, 10, 14}}},
        {"complexity 29: nowhere", [](auto& s) { s.complexity = 29; }, 4, {{}, {}, {}, {}}},
        {"the piece's busyness decides",
         [](auto& s) {
             // Complexity 100 alone would let the extra hits in everywhere. A busyness of 30 set
             // for the piece replaces it and gives the result of the middle level, which is step
             // 14 of bar 3.
             s.complexity = 100;
             s.busy[P::kickSnare] = 30;
         },
         4,
         {{}, {}, {}, {14}}},
        {"a one-bar phrase has no last bar", [](auto& s) { s.complexity = 45; }, 1, {{}}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(S::rock, 9);
        c.set(s);
        const auto bp = BarPlace::places(c.bars);
        const auto slots = BarPlace::lineSlots(lines, P::kickSnare, s, 4, 16, false, bp, 4);
        for (std::int64_t bar = 0; bar < c.bars; ++bar)
            EXPECT_EQ(stepsOf(slots, bar, Kind::extra), c.extras[static_cast<std::size_t>(bar)])
                << c.what << " bar " << bar;
    }
}

// With generator 2 the extra hits are drawn step by step instead of by level. The test recomputes
// each draw and applies its own copy of the thresholds, so changing a threshold or a draw key in
// the planner fails here.
TEST(BarPlaceLineSlots, ExtraHitsBeforeGeneratorThree) {
    const std::vector<DrumLine> lines{line(V::kick, "x---------------", "-xxxxxxxxxxxxxxx")};
    DrummerSettings s(S::rock, 9);
    s.generator = 2;
    s.complexity = 0;
    const auto places = BarPlace::places(16);
    // At complexity 0 no extra hit survives, which leaves the one main kick in each of the 16
    // bars.
    EXPECT_EQ(BarPlace::lineSlots(lines, P::kickSnare, s, 4, 16, false, places, 4).size(), 16u);
    // The table of keeps, against the draws.
    s.complexity = 60;
    // Complexity 60 as a fraction. It is both the chance that a step is active in a phrase and the
    // factor that scales the chance of adding an inactive one.
    const double y = 0.6;
    const auto slots = BarPlace::lineSlots(lines, P::kickSnare, s, 4, 16, false, places, 4);
    for (std::int64_t bar = 0; bar < 16; ++bar) {
        const auto& place = places[static_cast<std::size_t>(bar)];
        const auto got = stepsOf(slots, bar, Kind::extra);
        for (std::int64_t j = 1; j < 16; ++j) {
            // This draw is keyed by phrase and step, so a step is active or not for the whole
            // phrase. The next one is keyed by bar and step and varies single bars around that
            // shared pattern.
            const bool active = Drummer::unitRandom(s.seed, {1, 0, 0, place.phrase, j}) < y;
            const double w = Drummer::unitRandom(s.seed, {8, 0, 0, bar, j});
            const bool lastBeat = j >= 12;
            // The first bar of a phrase plays the active steps as drawn. Later bars drop some and
            // add others: in an ordinary bar, outside the last beat, an active step goes when w is
            // below 0.12 and an inactive one comes in when w is below 0.08 * 0.6 = 0.048. In the
            // phrase's final bar the last beat only gains hits, here when w is below 0.36.
            bool keep;
            if (place.index == 0)
                keep = active;
            else if (place.index == place.length - 1)
                keep = lastBeat ? (active || w < 0.6 * y) : (active ? w >= 0.2 : w < 0.2 * y);
            else if (place.index == 3)
                keep = lastBeat ? active : (active ? w >= 0.15 : w < 0.15 * y);
            else
                keep = lastBeat ? active : (active ? w >= 0.12 : w < 0.08 * y);
            EXPECT_EQ(got.contains(j), keep) << "bar " << bar << " step " << j;
        }
    }
}

TEST(BarPlaceLineSlots, TimeFeel) {
    const std::vector<DrumLine> every{line(V::closedHat, "xxxxxxxxxxxxxxxx", "")};
    const std::vector<DrumLine> quarters{line(V::kick, "x---x---x---x---", "")};
    const auto places = BarPlace::places(1);
    DrummerSettings s(S::rock, 1);
    // Half time stretches the line to twice its length, so its first eight steps fill the bar and
    // land on the even steps.
    s.time = DrummerTime::half;
    EXPECT_EQ(stepsOf(BarPlace::lineSlots(every, P::kickSnare, s, 4, 16, false, places, 4), 0,
                      Kind::main),
              (Steps{0, 2, 4, 6, 8, 10, 12, 14}));
    // Double time squeezes the line to half its length and plays it twice in the bar. The hit
    // written at step 4 falls on step 2, and the second pass starts at step 8.
    s.time = DrummerTime::double_;
    EXPECT_EQ(stepsOf(BarPlace::lineSlots(quarters, P::kickSnare, s, 4, 16, false, places, 4), 0,
                      Kind::main),
              (Steps{0, 2, 4, 6, 8, 10, 12, 14}));
    // The lead hand in double time loses its odd sixteenths above 110 bpm, or without a
    // tempo; kick and snare keep theirs.
    EXPECT_EQ(
        stepsOf(BarPlace::lineSlots(every, P::hiHat, s, 4, 16, false, places, 4), 0, Kind::main)
            .size(),
        8u);
    EXPECT_EQ(
        stepsOf(BarPlace::lineSlots(every, P::kickSnare, s, 4, 16, false, places, 4), 0, Kind::main)
            .size(),
        16u);
    // 110 is itself still slow enough, so the hand keeps its 16 hits at exactly this tempo.
    s.tempo = MeterBPM(110);
    EXPECT_EQ(
        stepsOf(BarPlace::lineSlots(every, P::hiHat, s, 4, 16, false, places, 4), 0, Kind::main)
            .size(),
        16u);
    // Another piece plays as written, and so does the hand before generator 3.
    s.tempo.reset();
    EXPECT_EQ(
        stepsOf(BarPlace::lineSlots(quarters, P::toms, s, 4, 16, false, places, 4), 0, Kind::main),
        (Steps{0, 4, 8, 12}));
    s.generator = 2;
    EXPECT_EQ(
        stepsOf(BarPlace::lineSlots(quarters, P::hiHat, s, 4, 16, false, places, 4), 0, Kind::main),
        (Steps{0, 4, 8, 12}));
}

TEST(BarPlacePickups, OnePerPhraseOnAFreeStep) {
    DrummerSettings s(S::rock, 3);
    s.complexity = 29;
    // Eight bars make a single phrase, so at most one pickup can come back, and it belongs in bar
    // 7, the last one.
    const auto places = BarPlace::places(8);
    EXPECT_TRUE(BarPlace::pickups({}, s, 4, 16, places).empty());
    s.complexity = 30;
    auto out = BarPlace::pickups({}, s, 4, 16, places);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bar, 7);
    EXPECT_EQ(out[0].role.kind(), Kind::extra);
    EXPECT_EQ(out[0].piece, P::kickSnare);
    // The order matters, as the search starts at a drawn entry and moves on from there. It has to
    // match the planner's own order.
    const std::vector<std::pair<V, std::int64_t>> candidates{
        {V::kick, 14}, {V::snare, 15}, {V::kick, 15}, {V::snare, 13}, {V::kick, 13}};
    // The draw is keyed by the bar, 7, and uses the settings' seed, 3. Scaled by 5 and cut to a
    // whole number it gives an index from 0 to 4; a draw of 0.5, for instance, gives 2.5 and so
    // entry 2.
    const auto start = static_cast<std::size_t>(Drummer::unitRandom(3, {9, 7}) * 5);
    EXPECT_EQ(std::pair(out[0].voice, out[0].step), candidates[start]);
    // A candidate already planned is passed over for the next one.
    const std::vector<Slot> planned{
        Slot::make(candidates[start].first, 7, candidates[start].second, Slot::Role::main())};
    out = BarPlace::pickups(planned, s, 4, 16, places);
    ASSERT_EQ(out.size(), 1u);
    // The search wraps round, so from entry 4 it goes on with entry 0.
    EXPECT_EQ(std::pair(out[0].voice, out[0].step), candidates[(start + 1) % 5]);
    // Triplets: the last two steps.
    for (const auto& p : BarPlace::pickups({}, s, 3, 12, BarPlace::places(16)))
        EXPECT_GE(p.step, 10);
    // Two steps a bar: the negative steps are passed over.
    for (const auto& p : BarPlace::pickups({}, s, 4, 2, BarPlace::places(16)))
        EXPECT_GE(p.step, 0);
    // No pickup in a one-bar phrase.
    EXPECT_TRUE(BarPlace::pickups({}, s, 4, 16, BarPlace::places(1)).empty());
}

TEST(BarPlacePercussion, SettingOrBook) {
    DrummerSettings s(S::rock, 3);
    const auto places = BarPlace::places(2);
    EXPECT_TRUE(Drummer::percussionSlots(s, 4, 16, false, places, 4).empty());
    // Two hits a bar over two bars give four slots, the first on beat 2, which is step 4.
    s.percussion = Percussion::tambourine(1);
    auto out = Drummer::percussionSlots(s, 4, 16, false, places, 4);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].voice, V::tambourine);
    EXPECT_EQ(out[0].step, 4);
    EXPECT_EQ(out[0].piece, P::percussion);
    s.percussion = Percussion::none();
    // With no percussion chosen in the settings, full busyness for the piece still brings some in,
    // and its first voice is the cowbell.
    s.busy[P::percussion] = 100;
    out = Drummer::percussionSlots(s, 4, 16, false, places, 4);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].voice, V::cowbell);
}

// ---- The lead hand ----

std::set<V> voicesOf(const std::vector<Slot>& slots, std::optional<Kind> kind = std::nullopt) {
    std::set<V> out;
    for (const auto& s : slots)
        if (!kind || s.role.kind() == *kind) out.insert(s.voice);
    return out;
}

std::vector<Slot> hand(const DrummerSettings& s, std::int64_t bars = 4) {
    return Drummer::handLines(s, 4, 16, false, BarPlace::places(bars), 4);
}

TEST(DrummerLeadHand, CymbalsBySoundLoudnessAndStyle) {
    struct Case {
        const char* what;
        S style;
        std::int64_t loudness, generator;
        std::set<V> accents, others;
    };
    // Accents and plain hits are listed apart because loudness can move them to different cymbals.
    // For pop, 75 puts just the accents on the ride crash, while 85 moves the whole line to the
    // crash. Generator 2 and funk stay with the ride crash at higher loudness, and quiet rock
    // plays accents on the plain ride too.
    const Case cases[] = {
        {"pop at 75", S::pop, 75, 3, {V::rideCrash}, {V::ride}},
        {"pop at 85", S::pop, 85, 3, {V::crash}, {V::crash}},
        {"generator 2 at 85", S::pop, 85, 2, {V::rideCrash}, {V::ride}},
        {"funk at 90", S::funk, 90, 3, {V::rideCrash}, {V::ride}},
        {"quiet", S::rock, 60, 3, {V::ride}, {V::ride}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(c.style, 1);
        s.lead = HandLead::cymbals;
        s.loudness = c.loudness;
        s.generator = c.generator;
        s.pieces[P::cymbals] = PieceChoice::pattern(1);  // 8ths: accents on 1 and 3
        const auto slots = hand(s);
        EXPECT_EQ(voicesOf(slots, Kind::accent), c.accents) << c.what;
        EXPECT_EQ(voicesOf(slots, Kind::main), c.others) << c.what;
    }
    DrummerSettings s(S::rock, 1);
    s.lead = HandLead::cymbals;
    // A cymbal sound that is set outright overrides the choice by loudness, for accents as well.
    s.cymbalSound = CymbalSound::rideBell;
    EXPECT_EQ(voicesOf(hand(s)), (std::set<V>{V::rideBell}));
}

TEST(DrummerLeadHand, TomsAndNoHand) {
    DrummerSettings s(S::rock, 1);
    s.lead = HandLead::toms;
    EXPECT_EQ(voicesOf(hand(s)), (std::set<V>{V::floorTom}));
    // With its piece switched off the hand plays nothing; it does not move to another piece.
    s.pieces[P::toms] = PieceChoice::off();
    EXPECT_TRUE(hand(s).empty());
}

TEST(DrummerLeadHand, HiHatOpenings) {
    // Rock's 8ths: open line on the last and of the bar, every fourth bar of a phrase.
    auto openSteps = [](const std::vector<Slot>& slots, std::int64_t bar) {
        Steps out;
        for (const auto& s : slots)
            if (s.bar == bar && s.voice == V::openHat) out.insert(s.step);
        return out;
    };
    struct Case {
        const char* what;
        HiHatPosition position;
        std::int64_t loudness, bars;
        std::vector<Steps> open;
    };
    // Two rules can open step 14: the open line in every fourth bar, and the end of a phrase. Six
    // bars split into 4 and 2, so at loudness 80 bar 3 opens by the first rule and bar 5 by the
    // second.
    const Case cases[] = {
        {"auto at 60: the open line only",
         HiHatPosition::auto_,
         60,
         8,
         {{}, {}, {}, {14}, {}, {}, {}, {14}}},
        {"auto at 80: and the phrase end",
         HiHatPosition::auto_,
         80,
         6,
         {{}, {}, {}, {14}, {}, {14}}},
        {"open: the open line every bar", HiHatPosition::open, 60, 2, {{14}, {14}}},
        {"closed: nothing", HiHatPosition::closed, 90, 8, {{}, {}, {}, {}, {}, {}, {}, {}}},
        {"half closed: the open line only", HiHatPosition::halfClosed, 90, 4, {{}, {}, {}, {14}}},
        {"a one-bar phrase gets no opening", HiHatPosition::halfOpen, 90, 1, {{}}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(S::rock, 1);
        s.hiHat = c.position;
        s.loudness = c.loudness;
        s.pieces[P::hiHat] = PieceChoice::pattern(1);
        const auto slots = hand(s, c.bars);
        for (std::int64_t bar = 0; bar < c.bars; ++bar)
            EXPECT_EQ(openSteps(slots, bar), c.open[static_cast<std::size_t>(bar)])
                << c.what << " bar " << bar;
    }
    // Wide open: every hat opens and nothing else changes.
    DrummerSettings s(S::rock, 1);
    s.pieces[P::hiHat] = PieceChoice::pattern(1);
    const auto closed = hand(s);
    s.hiHat = HiHatPosition::wideOpen;
    const auto wide = hand(s);
    // Comparing by index below needs equal sizes, so a mismatch stops the test here.
    ASSERT_EQ(wide.size(), closed.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        EXPECT_EQ(wide[i].voice, V::openHat);
        EXPECT_EQ(wide[i].step, closed[i].step);
    }
    // At a phrase end without a hat on the last and, one is added.
    const std::vector<Slot> quarters{Slot::make(V::closedHat, 1, 0, Slot::Role::main(), P::hiHat)};
    s.hiHat = HiHatPosition::halfOpen;
    // Two bars form one phrase that ends with bar 1. Its single hat is on step 0, so the opening
    // is added at 16 - 2 = 14, after the slot passed in.
    const auto added =
        Drummer::hatOpenings(quarters, "", 0, s, 4, 16, false, 4, BarPlace::places(2));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], Slot::make(V::openHat, 1, 14, Slot::Role::main(), P::hiHat));
    // On a bar too short for a last eighth nothing is added.
    EXPECT_EQ(Drummer::hatOpenings({}, "", 0, s, 4, 1, false, 0.25, BarPlace::places(2)).size(),
              0u);
}

}  // namespace
}  // namespace cadrillo
