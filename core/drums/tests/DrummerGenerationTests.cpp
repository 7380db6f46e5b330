/*
 * Checks the drum generator in three groups: whole generation over random settings, rendering of
 * hand-made slots into hits, and the planner's rules. Settings go through Drummer::plan, which
 * gives a grid and slots with bar, step, role and perhaps a piece. Drummer::render then turns the
 * slots into hits with a position in quarter notes and a velocity, and Drummer::hits does both.
 * The helpers renderOne and planned cut into that path on either side of the slots, so a failure
 * can be traced to one half. Expected values are literal numbers tied to fixed seeds and to the
 * generator number, which selects between older and newer rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/drums/DrummerPlan.h"
#include "core/drums/DrummerRender.h"
#include "core/drums/GroovePath.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

// A bar is beats * 4 / unit quarter notes long, so 6/8 gives 3 and 7/8 gives 3.5.
struct Meter {
    std::int64_t beats, unit;
};
// The sweep below uses an entry's index when it works out the bar count, and its expected number
// of cases names the five entries, so adding or reordering meters changes both.
constexpr Meter meters[] = {{4, 4}, {3, 4}, {6, 8}, {7, 8}, {5, 4}};

// The index runs from 0 to N - 1 inclusive, so the array must hold at least one value: with N = 0
// the upper bound would wrap round to the largest size_t.
template <class E, std::size_t N>
E pick(std::mt19937& rng, const std::array<E, N>& all) {
    return all[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::vector<bool> randomRow(std::mt19937& rng, std::size_t length) {
    std::vector<bool> row(length);
    // vector<bool> hands out proxy objects instead of real references, so the loop variable must
    // be auto&&; a plain auto& would not bind to them. About one step in four is set.
    for (auto&& step : row)
        step = rng() % 4 == 0;
    return row;
}

// Settings with every field drawn, many out of range (the planner clamps them).
DrummerSettings randomSettings(std::mt19937& rng, S style, std::int64_t generator,
                               std::int64_t bars) {
    // Both ends are included and lo must not exceed hi, which holds for the bounds built from bars
    // below because the sweep passes at least 1.
    auto between = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    // Draws 0 to 99 and compares with less-than, so 30 is true for exactly the thirty values 0 to
    // 29, 0 is never true and 100 would always be.
    auto chance = [&](int percent) { return between(0, 99) < percent; };
    DrummerSettings s(style, static_cast<std::uint32_t>(rng()));
    s.setStyle(style);
    s.generator = generator;
    s.complexity = between(-20, 120);
    s.loudness = between(-10, 110);
    // A piece is left at its default in 70 of 100 cases. Of those that are set, 20% are off, 30%
    // of the rest (24%) are automatic, and the remaining 56% name a pattern from -2 to 8, so
    // negative numbers are tried too.
    for (auto piece : DrummerPieces::all)
        if (chance(30))
            s.pieces[piece] = chance(20)   ? PieceChoice::off()
                              : chance(30) ? PieceChoice::auto_()
                                           : PieceChoice::pattern(between(-2, 8));
    s.fillAmount = between(-10, 110);
    s.fillComplexity = between(-10, 110);
    s.swing = between(-5, 80);
    s.swingSixteenths = chance(50);
    s.feel = between(-70, 70);
    s.ghostNotes = between(-5, 105);
    s.humanize = between(-5, 105);
    s.time = pick(rng, allCases<DrummerTime>());
    s.snare = pick(rng, allCases<SnareSound>());
    if (chance(30)) s.lead = pick(rng, allCases<HandLead>());
    s.hiHat = pick(rng, allCases<HiHatPosition>());
    s.cymbalSound = pick(rng, allCases<CymbalSound>());
    if (chance(50))
        s.percussion = Percussion::of(static_cast<Percussion::Kind>(between(0, 3)), between(0, 4));
    s.dynamics = between(-10, 250);
    if (chance(20)) {
        std::vector<std::int64_t> kick, snare;
        // The count is drawn once, in the loop's initializer, and may be 0. Steps run from -4 to 8
        // past bars * 16, so some kicks lie before the region and some after its end, and the same
        // step can come up twice.
        for (auto i = between(0, 12); i > 0; --i)
            kick.push_back(between(-4, bars * 16 + 8));
        for (auto i = between(0, 4); i > 0; --i)
            snare.push_back(between(0, bars * 16));
        // The steps are drawn in random order, so both lists are put in ascending order before the
        // follow is built from them.
        std::sort(kick.begin(), kick.end());
        std::sort(snare.begin(), snare.end());
        s.follow = DrummerFollow(stableUUID("take"), std::nullopt, kick, snare, between(2, 4));
    }
    if (chance(20)) {
        ManualPattern m;
        m.bars = between(0, 5);
        const auto perBar = chance(70) ? 16 : between(1, 24);
        // Zero bars still gives rows one bar long: bars 0 with 16 steps a bar makes 16 steps, and
        // bars 3 with 10 makes 30. Step counts other than 16 give rows that need not fit the
        // meter's grid.
        const auto length = static_cast<std::size_t>(std::max<std::int64_t>(m.bars, 1) * perBar);
        m.kick = randomRow(rng, length);
        // One snare row in five is half as long as the kick row, so rows of unequal length, even
        // an empty one when length is 1, reach the planner.
        m.snare = randomRow(rng, chance(80) ? length : length / 2);
        m.kickMuted = chance(20);
        m.snareMuted = chance(20);
        for (auto piece : ManualPieces::all) {
            if (chance(25)) m.others[piece] = randomRow(rng, length);
            if (chance(15)) m.othersMuted.insert(piece);
        }
        s.manual = m;
    }
    // Three cases in ten have no tempo at all. The range lies on both sides of 160, where the
    // planner's rule for ghost notes changes.
    if (chance(70)) s.tempo = MeterBPM(between(20, 320));
    for (auto piece : DrummerPieces::all)
        if (chance(30)) s.busy[piece] = between(-10, 150);
    if (chance(30))
        for (auto i = between(1, 4); i > 0; --i) {
            // Starts fall on sixteenths, 0 to bars * 4 quarter notes, and lengths run from 0 to 6
            // quarter notes. Empty fills, overlapping fills, fills out of order and, in meters
            // shorter than 4/4, fills that begin past the region's end can all occur.
            const double start = static_cast<double>(between(0, bars * 16)) / 4;
            s.placedFills.push_back(
                {QuarterNotes(start),
                 QuarterNotes(start + static_cast<double>(between(0, 24)) / 4)});
        }
    return s;
}

// Hits that agree in both position and note count as sorted in either order, and an empty list is
// sorted.
bool sortedByPositionAndNote(const std::vector<DrummerHit>& hits) {
    return std::is_sorted(hits.begin(), hits.end(), [](const DrummerHit& a, const DrummerHit& b) {
        if (a.position != b.position) return a.position < b.position;
        return midiNote(a.voice) < midiNote(b.voice);
    });
}

// Every style, generator and meter, bar counts from 1 to 16 spread over the cases so each
// count comes up for every style, with random settings: the same input gives the same
// hits, a new seed new hits wherever humanize leaves room for chance, and every hit lies
// in the region with a playable velocity.
TEST(DrummerGeneration, DeterministicAndInBoundsOverStylesGeneratorsMetersAndBars) {
    // One engine feeds all the cases in turn, so adding or removing a draw anywhere changes the
    // settings of the cases after it. The distributions' algorithms are left open by the C++
    // standard, so another standard library may draw other settings from the same seed.
    std::mt19937 rng(2024);
    int cases = 0, reseeded = 0;
    for (auto style : DrummerStyles::all)
        for (std::int64_t generator = 1; generator <= 3; ++generator)
            for (std::size_t m = 0; m < std::size(meters); ++m)
                for (std::int64_t k = 0; k < 4; ++k) {
                    const auto [beats, unit] = meters[m];
                    // For one style and generator, k * 4 + m takes the values 0 to 16, which cover
                    // all sixteen remainders; that is why four values of k suffice. With k = 3, m
                    // = 4, generator 3 and style value 0 the sum is 19, its remainder is 3, and
                    // the case has 4 bars.
                    const std::int64_t bars = 1 + (k * 4 + static_cast<std::int64_t>(m) +
                                                   generator + static_cast<std::int64_t>(style)) %
                                                      16;
                    const auto s = randomSettings(rng, style, generator, bars);
                    const DrummerContext context{rng() % 2 == 0, static_cast<std::int64_t>(k)};
                    const auto what = ::testing::Message()
                                      << enumName(style) << " generator " << generator << " "
                                      << beats << "/" << unit << " bars " << bars << " seed "
                                      << s.seed;
                    ++cases;

                    const auto hits = Drummer::hits(s, bars, beats, unit, context);
                    EXPECT_EQ(hits, Drummer::hits(s, bars, beats, unit, context)) << what;
                    // Only the region index differs from the first context, so this comparison
                    // fails as soon as any choice in the plan or the render depends on where the
                    // region stands.
                    const auto regionIndexElsewhere =
                        DrummerContext{context.previousEndedWithFill, context.regionIndex + 7};
                    EXPECT_EQ(hits, Drummer::hits(s, bars, beats, unit, regionIndexElsewhere))
                        << what;

                    // The region's length in quarter notes, the unit of hit positions: 3 bars of
                    // 7/8 end at 3 * 7 * 4 / 8 = 10.5. A hit exactly at the end belongs to what
                    // follows, hence the strict comparison below.
                    const double end = static_cast<double>(bars) * static_cast<double>(beats) * 4 /
                                       static_cast<double>(unit);
                    EXPECT_TRUE(sortedByPositionAndNote(hits)) << what;
                    for (const auto& h : hits) {
                        // ASSERT leaves the whole test at the first bad hit, so later cases do not
                        // run, while the EXPECT checks around this loop report and go on.
                        ASSERT_GE(h.position.value(), 0) << what;
                        ASSERT_LT(h.position.value(), end) << what;
                        // In MIDI a note-on with velocity 0 means note-off, so 1 is the softest
                        // hit that sounds.
                        ASSERT_GE(h.velocity, 1) << what;
                        ASSERT_LE(h.velocity, 127) << what;
                        // The cast to an unsigned type turns a negative value into a huge one, so
                        // a single comparison catches values beyond either end.
                        ASSERT_LT(static_cast<std::size_t>(h.voice), DrumVoices::all.size())
                            << what;
                    }

                    // Timing jitter moves every hit without its own velocity off the beat.
                    const auto [grid, slots] = Drummer::plan(s, bars, beats, unit, false);
                    // Decides whether a new seed must show in the hits. Humanize is read after
                    // clamping because the raw value may lie out of range, and step 0 does not
                    // count because an early shift there can be held at the region's start or the
                    // bar line and leave no trace.
                    const bool chance =
                        s.clamped().humanize >= 1 &&
                        std::any_of(slots.begin(), slots.end(), [](const Slot& slot) {
                            return !slot.velocity && slot.step >= 1;
                        });
                    if (chance) {
                        DrummerSettings other = s;
                        // XOR with a nonzero constant never gives the same number back, so the
                        // second seed is sure to differ from the first.
                        other.seed = s.seed ^ 0x9e3779b9u;
                        EXPECT_NE(hits, Drummer::hits(other, bars, beats, unit, context)) << what;
                        ++reseeded;
                    }
                }
    // 13 styles, 3 generators, 5 meters and 4 values of k make 780 cases, so more than 260 of them
    // must have been reseeded below. A new style or meter needs this product changed.
    EXPECT_EQ(cases, 13 * 3 * 5 * 4);
    // The sweep must really have exercised the seed.
    EXPECT_GT(reseeded, cases / 3);
}

TEST(DrummerGeneration, NothingLeftToChanceGivesTheSameHitsForEverySeed) {
    for (auto style : DrummerStyles::all) {
        if (style == S::mathRock) continue;  // its groups are drawn
        for (std::int64_t generator : {1, 2}) {
            DrummerSettings s(style, 1);
            s.generator = generator;
            // All four settings have to be zero together: the claim is that what remains of the
            // plan and the render no longer reads the seed.
            s.complexity = s.fillAmount = s.ghostNotes = s.humanize = 0;
            const auto hits = Drummer::hits(s, 8, 4, 4, {});
            // Without this check two empty lists would compare equal and the test would prove
            // nothing.
            ASSERT_FALSE(hits.empty());
            for (std::uint32_t seed : {2u, 77u, 4294967295u}) {
                s.seed = seed;
                EXPECT_EQ(hits, Drummer::hits(s, 8, 4, 4, {})) << enumName(style) << generator;
            }
        }
    }
}

TEST(DrummerGeneration, HitsArePlanThenRender) {
    DrummerSettings s(S::funk, 99);
    s.humanize = 40;
    s.swing = 200;  // clamped to 60 before rendering
    // The raw settings go to plan and to hits, but render is called directly and so is given the
    // clamped copy. The true passed here has to agree with the context below; the context's region
    // index 3 has no counterpart in plan.
    const auto [grid, slots] = Drummer::plan(s, 6, 4, 4, true);
    EXPECT_EQ(Drummer::hits(s, 6, 4, 4, {true, 3}),
              Drummer::render(slots, s.clamped(), grid.perBeat, grid.quartersPerBar));
}

TEST(DrummerGeneration, BarCountsBelowOnePlanOneBar) {
    DrummerSettings s(S::rock, 5);
    // Zero and negative counts both have to behave as one bar, so that an empty or reversed region
    // still gives a plan whose slots all lie in bar 0.
    for (std::int64_t bars : {0, -3}) {
        const auto [grid, slots] = Drummer::plan(s, bars, 4, 4, false);
        ASSERT_FALSE(slots.empty());
        for (const auto& slot : slots)
            EXPECT_EQ(slot.bar, 0);
        EXPECT_EQ(Drummer::hits(s, bars, 4, 4, {}), Drummer::hits(s, 1, 4, 4, {}));
    }
}

TEST(DrummerGeneration, MetersOutOfRangePlayAsFourFour) {
    DrummerSettings s(S::pop, 5);
    const auto fourFour = Drummer::hits(s, 4, 4, 4, {});
    // The list holds a zero unit, which would divide by zero, a zero beat count, a unit of 3, an
    // overlong bar, and -4/-4, whose quotient is positive and would pass a check made on the bar
    // length alone.
    for (auto [beats, unit] : {Meter{4, 0}, Meter{0, 4}, Meter{7, 3}, Meter{40, 4}, Meter{-4, -4}})
        EXPECT_EQ(Drummer::hits(s, 4, beats, unit, {}), fourFour) << beats << "/" << unit;
    // Manual rows take their own way through the planner, so the zero unit is tried again with
    // them. Sixteen steps are one 4/4 bar of sixteenths.
    s.manual = ManualPattern();
    s.manual->kick.assign(16, true);
    EXPECT_EQ(Drummer::hits(s, 2, 4, 0, {}), Drummer::hits(s, 2, 4, 4, {}));
}

// ---- Rendering ----

DrummerSettings renderSettings(std::int64_t loudness) {
    // With humanize at 0 and dynamics at 100 neither jitter nor scaling of accents blurs the
    // numbers, so the tests can expect exact velocities and positions. The seed matters only where
    // a draw remains, as for ghost notes or once a test raises humanize.
    DrummerSettings s(S::rock, 17);
    s.loudness = loudness;
    s.dynamics = 100;
    s.humanize = 0;
    return s;
}

DrummerHit renderOne(const Slot& slot, const DrummerSettings& s, std::int64_t perBeat = 4,
                     double quartersPerBar = 4) {
    // The span views the caller's slot without copying it. If the count is wrong the failure is
    // recorded and a default hit returned, because front() on an empty vector is undefined.
    const auto hits = Drummer::render(std::span(&slot, 1), s, perBeat, quartersPerBar);
    EXPECT_EQ(hits.size(), 1u);
    return hits.empty() ? DrummerHit{} : hits.front();
}

TEST(DrummerRender, VelocitiesByRoleLoudnessAndDynamics) {
    struct Case {
        const char* what;
        std::int64_t loudness, dynamics;
        Slot::Role role;
        std::optional<double> velocity;
        int expected;
    };
    // The expected numbers fit a main level of 60 + loudness / 2, thus 100 at 80 and 60 at 0, with
    // accents at 1.18 and extras at 0.82 times that. Dynamics scales the distance from the main
    // level: an extra at 200 loses 36 instead of 18 and gives 64. A given velocity is multiplied
    // by 0.7 x loudness / 100 + 0.55, so 90 becomes 99.9 and rounds to 100.
    const Case cases[] = {
        {"main at 80", 80, 100, Slot::Role::main(), {}, 100},
        {"accent at 80", 80, 100, Slot::Role::accent(), {}, 118},
        {"extra at 80", 80, 100, Slot::Role::extra(), {}, 82},
        {"main at 0", 0, 100, Slot::Role::main(), {}, 60},
        {"accent at 0", 0, 100, Slot::Role::accent(), {}, 71},
        {"extra at 0", 0, 100, Slot::Role::extra(), {}, 49},
        {"dynamics 0 flattens an accent", 80, 0, Slot::Role::accent(), {}, 100},
        {"dynamics 0 flattens an extra", 80, 0, Slot::Role::extra(), {}, 100},
        {"dynamics 200 doubles the distance", 80, 200, Slot::Role::extra(), {}, 64},
        {"a given velocity", 80, 100, Slot::Role::main(), 90, 100},
        {"a fill's level", 80, 100, Slot::Role::fill(90), {}, 90},
        {"clamped to 127", 100, 200, Slot::Role::accent(), {}, 127},
        {"clamped to 1", 0, 200, Slot::Role::fill(0), {}, 1},
    };
    for (const auto& c : cases) {
        auto s = renderSettings(c.loudness);
        s.dynamics = c.dynamics;
        // A snare on a beat is used because time-keeping voices off the beat are softened, which
        // would mix a second rule into the numbers.
        Slot slot = Slot::make(V::snare, 0, 4, c.role, P::kickSnare);
        slot.velocity = c.velocity;
        EXPECT_EQ(renderOne(slot, s).velocity, c.expected) << c.what;
    }
}

TEST(DrummerRender, GhostVelocityIsDrawnFromItsPlace) {
    const auto s = renderSettings(80);
    for (std::int64_t step = 1; step < 16; step += 2) {
        const auto v = renderOne(Slot::make(V::snare, 3, step, Slot::Role::ghost()), s).velocity;
        // The same draw is repeated here outside the renderer, so a ghost's velocity must follow
        // from the seed and its place alone, not from how many slots came before. For u from 0 to
        // 1 the result runs from 28 to 45; u = 0.5 gives 36.5, which rounds to 37.
        const double u = Drummer::unitRandom(s.seed, {3, 3, step});
        EXPECT_EQ(v, static_cast<int>(std::round(28 + 17 * u)));
    }
}

TEST(DrummerRender, CrashShapingFromGeneratorThree) {
    // A crash with the cymbals piece over a snare, a kick, nothing on a beat, nothing off
    // the beat, and on the downbeat; loudness 80 and dynamics 100 render the raw values.
    struct Case {
        std::int64_t step;
        std::optional<V> under;
        double velocity;
        int generator3, generator2;
    };
    // At loudness 64 the factor is 0.7 * 0.64 + 0.55 = 0.998, so 127 becomes 126.7 and 60 becomes
    // 59.9, and both round back. The generator 2 column is therefore the given velocity unchanged,
    // and any difference in the generator 3 column comes from the shaping: softer away from the
    // downbeat, and up from 60 to 116 on it.
    const Case cases[] = {
        {4, V::snare, 127, 100, 127}, {4, V::kick, 127, 84, 127}, {4, {}, 127, 58, 127},
        {6, {}, 127, 44, 127},        {0, {}, 60, 116, 60},       {4, V::sideStick, 127, 100, 127},
    };
    for (const auto& c : cases)
        for (std::int64_t generator : {3, 2}) {
            auto s = renderSettings(80);
            s.generator = generator;
            // A given velocity renders at 0.7 x loudness / 100 + 0.55 times, about 1 at 64.
            s.loudness = 64;
            std::vector<Slot> slots;
            Slot crash = Slot::make(V::crash, 0, c.step, Slot::Role::accent(), P::cymbals);
            crash.velocity = c.velocity;
            slots.push_back(crash);
            // The drum under the crash comes after it in the list, so the renderer has to find it
            // by bar and step and cannot rely on having already met it.
            if (c.under) slots.push_back(Slot::make(*c.under, 0, c.step, Slot::Role::main()));
            const auto hits = Drummer::render(slots, s, 4, 4);
            // The hits come back sorted by position and note, not in slot order, so the crash is
            // looked up by its voice.
            const auto it = std::find_if(hits.begin(), hits.end(),
                                         [](const DrummerHit& h) { return h.voice == V::crash; });
            ASSERT_NE(it, hits.end());
            EXPECT_EQ(it->velocity, generator == 3 ? c.generator3 : c.generator2)
                << "step " << c.step << " generator " << generator;
        }
    // A crash made by a fill (no piece) keeps its velocity.
    auto s = renderSettings(64);
    // The same place, off the beat with nothing under it, brings a crash with the cymbals piece
    // down to 44 in the table above, so 127 here shows that the missing piece is what prevents the
    // shaping.
    Slot fillCrash = Slot::make(V::crash, 0, 6, Slot::Role::main());
    fillCrash.velocity = 127;
    EXPECT_EQ(renderOne(fillCrash, s).velocity, 127);
}

TEST(DrummerRender, OffBeatTimeKeepingStartsSofter) {
    const auto s = renderSettings(80);
    // At loudness 80 a main hit is 100. With four steps to a beat, steps 1 and 2 are off the beat
    // and step 4 is on it. The drop to 68 needs all three conditions: a time-keeping voice, a
    // place off the beat and the main role; the last two lines each break one of them.
    EXPECT_EQ(renderOne(Slot::make(V::closedHat, 0, 2, Slot::Role::main()), s).velocity, 68);
    EXPECT_EQ(renderOne(Slot::make(V::closedHat, 0, 4, Slot::Role::main()), s).velocity, 100);
    EXPECT_EQ(renderOne(Slot::make(V::shaker, 0, 1, Slot::Role::main()), s).velocity, 68);
    EXPECT_EQ(renderOne(Slot::make(V::snare, 0, 2, Slot::Role::main()), s).velocity, 100);
    EXPECT_EQ(renderOne(Slot::make(V::closedHat, 0, 2, Slot::Role::accent()), s).velocity, 118);
}

TEST(DrummerRender, SwingFeelAndTheBarEnd) {
    struct Case {
        const char* what;
        std::int64_t swing;
        bool sixteenths;
        std::int64_t feel, perBeat, step, generator;
        double expected;
    };
    // Expected positions are in quarter notes. They fit a delay of swing / 300 on the second half
    // of a beat, so 30 moves 0.5 to 0.6 and 60 moves 1.5 to 1.7. With sixteenths on, the delay is
    // half as long and goes to the odd steps instead, 0.75 to 0.8. Feel 50 adds 0.04.
    const Case cases[] = {
        {"swing 30 delays the and of a beat", 30, false, 0, 4, 2, 3, 0.6},
        {"on every beat's and", 30, false, 0, 4, 14, 3, 3.6},
        {"not the beat", 30, false, 0, 4, 4, 3, 1.0},
        {"not an odd sixteenth without 16ths", 30, false, 0, 4, 3, 3, 0.75},
        {"16ths delay the odd sixteenths", 30, true, 0, 4, 3, 3, 0.8},
        {"16ths leave the and", 30, true, 0, 4, 2, 3, 0.5},
        {"largest swing", 60, false, 0, 4, 6, 3, 1.7},
        {"nothing on a triplet grid", 30, false, 0, 3, 1, 3, 1.0 / 3},
        {"feel 50 plays later", 0, false, 50, 4, 4, 3, 1.04},
        {"feel -50 plays earlier", 0, false, -50, 4, 4, 3, 0.96},
        {"never before 0", 0, false, -50, 4, 0, 3, 0},
        {"older generators never before the bar", 0, false, -50, 4, 0, 2, 0},
    };
    for (const auto& c : cases) {
        auto s = renderSettings(80);
        s.swing = c.swing;
        s.swingSixteenths = c.sixteenths;
        s.feel = c.feel;
        s.generator = c.generator;
        const auto hit =
            renderOne(Slot::make(V::kick, 0, c.step, Slot::Role::main()), s, c.perBeat, 4);
        EXPECT_NEAR(hit.position.value(), c.expected, 1e-9) << c.what;
    }
    // In a later bar a negative feel may move a downbeat before its bar line.
    auto s = renderSettings(80);
    s.feel = -50;
    // Bar 2 starts at 2 * 4 = 8 and feel -50 takes off 0.04. The older generator holds the hit at
    // the bar line, so it stays at 8.
    EXPECT_NEAR(renderOne(Slot::make(V::kick, 2, 0, Slot::Role::main()), s).position.value(), 7.96,
                1e-9);
    s.generator = 2;
    EXPECT_NEAR(renderOne(Slot::make(V::kick, 2, 0, Slot::Role::main()), s).position.value(), 8,
                1e-9);
    // The render settings leave swing at its default, and this line confirms that the default
    // delays nothing, which the position tests here depend on.
    EXPECT_DOUBLE_EQ(Drummer::swingDelay(renderSettings(80), 4, QuarterNotes(0.5)).value(), 0);
    // Nothing lands at or after the end of its bar.
    Slot late = Slot::make(V::kick, 1, 15, Slot::Role::main());
    // Step 15 of bar 1 lies at 4 + 3.75 = 7.75, and the offset takes it to 8.25. It is held 0.001
    // before the bar's end at 8.
    late.offset = QuarterNotes(0.5);
    EXPECT_NEAR(renderOne(late, renderSettings(80)).position.value(), 7.999, 1e-9);
}

TEST(DrummerRender, HumanizeRangesByGenerator) {
    for (std::int64_t generator : {3, 2}) {
        auto s = renderSettings(80);
        s.humanize = 100;
        s.generator = generator;
        const double range = generator == 3 ? 24 : 12;
        // The starting values are ones the first hits must replace: 200 lies above any velocity
        // and 0 below. Early and late start at no shift.
        double lowest = 200, highest = 0, early = 0, late = 0;
        for (std::int64_t bar = 0; bar < 40; ++bar)
            for (std::int64_t step = 0; step < 16; step += 4) {
                const auto hit = renderOne(Slot::make(V::snare, bar, step, Slot::Role::main()), s);
                lowest = std::min<double>(lowest, hit.velocity);
                highest = std::max<double>(highest, hit.velocity);
                const double shift = hit.position.value() - static_cast<double>(bar * 4) -
                                     static_cast<double>(step) / 4;
                // The very first hit cannot move before 0, so its shift is cut off and is left out
                // of the timing extremes. Its velocity still counts.
                if (bar > 0 || step > 0) {
                    early = std::min(early, shift);
                    late = std::max(late, shift);
                }
            }
        // The main level is 100, so the velocities span 76 to 124 with generator 3 and 88 to 112
        // with generator 2. Both stay under 127, so the clamp cannot hide a jitter that is too
        // wide.
        EXPECT_GE(lowest, 100 - range);
        EXPECT_LE(highest, 100 + range);
        // The jitter really spreads that far.
        EXPECT_LT(lowest, 100 - range * 0.8);
        // For generator 3 the 160 hits must reach beyond 119.2 and 80.8, for generator 2 beyond
        // 109.6 and 90.4. The timing range below is 0.02 quarter notes for both.
        EXPECT_GT(highest, 100 + range * 0.8);
        EXPECT_GE(early, -0.02);
        EXPECT_LE(late, 0.02);
        EXPECT_LT(early, -0.015);
        EXPECT_GT(late, 0.015);
    }
}

TEST(DrummerRender, SortedByPositionThenNote) {
    const auto s = renderSettings(80);
    // The slots are listed against the expected order within each position, so a renderer that
    // merely kept the order of its input would fail.
    const std::vector<Slot> slots{Slot::make(V::crash, 0, 0, Slot::Role::accent()),
                                  Slot::make(V::closedHat, 0, 4, Slot::Role::main()),
                                  Slot::make(V::kick, 0, 0, Slot::Role::main()),
                                  Slot::make(V::snare, 0, 4, Slot::Role::main())};
    const auto hits = Drummer::render(slots, s, 4, 4);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].voice, V::kick);
    EXPECT_EQ(hits[1].voice, V::crash);
    EXPECT_EQ(hits[2].voice, V::snare);
    EXPECT_EQ(hits[3].voice, V::closedHat);
}

// Swing and humanize move each planned hit by no more than their settings allow: the
// swing delay, the feel, ±0.02 of timing jitter, and up to ±0.125 quarter notes (half a
// sixteenth) where a slot carries a recorded groove timing, half a triplet step on a
// triplet grid.
TEST(DrummerRender, TimingMovesNoFurtherThanTheSettingsAllow) {
    for (auto style : {S::funk, S::rnb, S::hipHop, S::lofi, S::rock, S::jazz})
        for (std::int64_t humanize : {0, 30, 100})
            for (std::int64_t swing : {0, 60}) {
                DrummerSettings s(style, 4242);
                s.humanize = humanize;
                s.swing = swing;
                s.fillAmount = 80;
                s.ghostNotes = 80;
                const auto clamped = s.clamped();
                const auto [grid, slots] = Drummer::plan(s, 8, 4, 4, false);
                const double h = static_cast<double>(humanize) / 100;
                const double stepLength = 1.0 / static_cast<double>(grid.perBeat);
                bool recorded = false;
                for (const auto& slot : slots) {
                    const auto hit = renderOne(slot, clamped, grid.perBeat, grid.quartersPerBar);
                    const double p = static_cast<double>(slot.step) * stepLength;
                    // Where the hit would fall without humanize: bar start, step, the slot's own
                    // offset and the swing delay. Feel is not added, so the test needs it left at
                    // a default that shifts nothing; at humanize 0 no difference at all is
                    // allowed.
                    const double planned =
                        static_cast<double>(slot.bar) * grid.quartersPerBar + p +
                        slot.offset.value() +
                        Drummer::swingDelay(clamped, grid.perBeat, QuarterNotes(p)).value();
                    // A slot with its own velocity may move by its recorded timing, in full from
                    // humanize 50 up: at 30 the share is 0.6, so a recorded 0.1 allows 0.06. The
                    // other slots have plain jitter, 0.006 at humanize 30.
                    const double allowed =
                        slot.velocity ? std::min(2 * h, 1.0) * std::abs(slot.recorded.value())
                                      : h * 0.02;
                    EXPECT_LE(std::abs(slot.recorded.value()), 0.5 * stepLength + 1e-12);
                    if (slot.velocity && slot.recorded != QuarterNotes(0)) recorded = true;
                    const double moved = hit.position.value() - planned;
                    // Hits held at the region's start or their bar's end moved less.
                    const double end =
                        static_cast<double>(slot.bar + 1) * grid.quartersPerBar - 0.001;
                    // The planned place knows nothing of these limits. A hit planned at 8.05 but
                    // held at 7.999 differs by 0.051 even at humanize 0, so hits at either limit
                    // are skipped.
                    if (hit.position.value() <= 0 || hit.position.value() >= end - 1e-9) continue;
                    EXPECT_LE(std::abs(moved), allowed + 1e-9)
                        << enumName(style) << " humanize " << humanize << " swing " << swing << " "
                        << enumName(slot.voice) << " bar " << slot.bar << " step " << slot.step;
                }
                // In groove mode at least one slot must carry a recorded timing, or the larger
                // allowance above would never have been tried.
                EXPECT_TRUE(recorded || !Drummer::grooveMode(clamped, grid)) << enumName(style);
            }
}

// ---- The planner's rules ----

std::vector<Slot> planned(const DrummerSettings& s, std::int64_t bars = 8, std::int64_t beats = 4,
                          std::int64_t unit = 4, bool previousEndedWithFill = false) {
    return Drummer::plan(s, bars, beats, unit, previousEndedWithFill).second;
}

std::int64_t countRole(const std::vector<Slot>& slots, Kind kind) {
    // Only the kind is compared, so fills of different levels count together.
    return std::count_if(slots.begin(), slots.end(),
                         [&](const Slot& s) { return s.role.kind() == kind; });
}

TEST(DrummerPlan, NoBookGhostNotesAboveOneSixtyBeatsPerMinute) {
    DrummerSettings s(S::rock, 8);
    s.ghostNotes = 100;
    s.fillAmount = 0;
    s.tempo = MeterBPM(160);
    EXPECT_GT(countRole(planned(s), Kind::ghost), 0);
    s.tempo = MeterBPM(161);
    EXPECT_EQ(countRole(planned(s), Kind::ghost), 0);
    // Older generators and triplet grids keep them.
    s.generator = 2;
    // The tempo is still 161 here and for the jazz plan below, so only the generator, and then the
    // style's grid, explains why ghost notes return. The steps of this test build on each other
    // and cannot be reordered.
    EXPECT_GT(countRole(planned(s), Kind::ghost), 0);
    s.generator = 3;
    s.setStyle(S::jazz);
    EXPECT_GT(countRole(planned(s), Kind::ghost), 0);
    // In groove mode the ghost notes are the grooves' own (with their velocities), at
    // any tempo.
    s.setStyle(S::funk);
    s.tempo.reset();
    for (const auto& slot : planned(s)) {
        if (slot.role.kind() == Kind::ghost) {
            EXPECT_TRUE(slot.velocity.has_value());
        }
    }
    s.tempo = MeterBPM(170);
    const auto grooves = planned(s);
    // The loops over ghost notes pass when there are none, so this count makes sure the one that
    // follows has something to check.
    EXPECT_GT(countRole(grooves, Kind::ghost), 0);
    for (const auto& slot : grooves) {
        if (slot.role.kind() == Kind::ghost) {
            EXPECT_TRUE(slot.velocity.has_value());
        }
    }
}

TEST(DrummerPlan, GrooveModeOnlyForTheGrooveStyles) {
    for (auto style : DrummerStyles::all)
        for (std::int64_t generator : {2, 3})
            for (auto [beats, unit] : {Meter{4, 4}, Meter{6, 8}}) {
                DrummerSettings s(style, 31);
                s.generator = generator;
                s.fillAmount = 0;
                s.ghostNotes = 0;
                const auto g = Drummer::grid(style, beats, unit);
                const bool grooveStyle =
                    style == S::funk || style == S::rnb || style == S::hipHop || style == S::lofi;
                const bool expected = grooveStyle && generator == 3 && !g.compound;
                EXPECT_EQ(Drummer::grooveMode(s, g), expected) << enumName(style);
                // The plan's kick and snare are the grooves' exactly when in groove mode.
                auto kickSnare = [](std::vector<Slot> slots) {
                    // Slots without a piece differ from kickSnare as well and are dropped along
                    // with those of other pieces.
                    std::erase_if(slots, [](const Slot& x) { return x.piece != P::kickSnare; });
                    return slots;
                };
                // The grooves are asked for directly, over the same 4 bars and meter as the plan
                // they are compared with, and put through finishSlots because the plan's slots
                // have been through it too.
                const auto fromGrooves =
                    Drummer::finishSlots(Drummer::grooveHits(s, g.perBeat, g.perBar, false, 4,
                                                             beats, unit, g.quartersPerBar),
                                         s);
                // The comparison works both ways: in groove mode the two lists must be equal, and
                // outside it they must differ, so grooves leaking into another style or an older
                // generator fail here.
                EXPECT_EQ(kickSnare(planned(s, 4, beats, unit)) == kickSnare(fromGrooves), expected)
                    << enumName(style) << " generator " << generator << " " << beats << "/" << unit;
            }
}

TEST(DrummerPlan, PlacedFillsAreCutIntoPiecesWithCrashesOnlyAfterTheirLastPiece) {
    DrummerSettings s(S::rock, 8);
    s.ghostNotes = 0;
    auto crashBars = [](const std::vector<Slot>& slots) {
        std::set<std::int64_t> bars;
        for (const auto& slot : slots)
            if (slot.voice == V::crash) bars.insert(slot.bar);
        return bars;
    };
    auto fillSteps = [](const std::vector<Slot>& slots, std::int64_t bar) {
        std::set<std::int64_t> steps;
        for (const auto& slot : slots)
            if (slot.bar == bar && slot.role.kind() == Kind::fill) steps.insert(slot.step);
        return steps;
    };
    // 3.5 to 6 quarter notes: steps 14-15 of bar 0 and 0-7 of bar 1, ending mid-bar.
    s.placedFills = {{QuarterNotes(3.5), QuarterNotes(6)}};
    auto slots = planned(s, 4);
    const auto first = fillSteps(slots, 0);
    EXPECT_FALSE(first.empty());
    EXPECT_GE(*first.begin(), 14);
    EXPECT_FALSE(fillSteps(slots, 1).empty());
    EXPECT_LE(*fillSteps(slots, 1).rbegin(), 7);
    EXPECT_TRUE(fillSteps(slots, 2).empty());
    EXPECT_TRUE(crashBars(slots).empty());
    // Ending on a bar line: a crash on the next bar, even off the four-bar grid.
    s.placedFills = {{QuarterNotes(3.5), QuarterNotes(8)}};
    // Quarter note 8 is the start of bar 2, counting from 0. Automatic fills with generator 3
    // would not put a crash there, so it must come from the placed fill.
    slots = planned(s, 4);
    EXPECT_EQ(crashBars(slots), (std::set<std::int64_t>{2}));
    // The automatic fills are off while fills are placed.
    s.fillAmount = 100;
    EXPECT_EQ(crashBars(planned(s, 4)), (std::set<std::int64_t>{2}));
    // With an older generator the placed fills are ignored for the automatic ones.
    s.generator = 2;
    s.fillAmount = 80;
    EXPECT_EQ(crashBars(planned(s, 8)), (std::set<std::int64_t>{2, 4, 6}));
    // Automatic fills with generator 3 crash only on every fourth bar.
    s.generator = 3;
    // The placed fill was still in the settings while generator 2 ignored it; with generator 3 it
    // would switch the automatic fills off again, so it is removed first.
    s.placedFills.clear();
    EXPECT_EQ(crashBars(planned(s, 8)), (std::set<std::int64_t>{4}));
}

TEST(DrummerPlan, ManualRowsReplaceTheRowsTheyName) {
    DrummerSettings s(S::rock, 3);
    s.ghostNotes = 100;
    s.fillAmount = 0;
    s.complexity = 80;
    ManualPattern m;
    m.kick = std::vector<bool>(16);
    m.snare = std::vector<bool>(16);
    m.kick[0] = m.kick[10] = true;
    m.snare[4] = m.snare[12] = true;
    std::vector<bool> hat(16);
    for (std::size_t i = 0; i < 16; i += 4)
        hat[i] = true;
    m.others[ManualPiece::hiHat] = hat;
    s.manual = m;
    const auto slots = planned(s, 4);
    for (std::int64_t bar = 0; bar < 4; ++bar) {
        // The piece must match exactly. Hits from the manual hat row carry none, while the style's
        // own hat carries P::hiHat, which lets the checks below tell a replaced row from one that
        // was merely added to. Ghost notes are left out because they still sound around a manual
        // snare.
        auto steps = [&](V voice, std::optional<P> piece) {
            std::set<std::int64_t> out;
            for (const auto& slot : slots)
                if (slot.bar == bar && slot.voice == voice && slot.piece == piece &&
                    slot.role.kind() != Kind::ghost)
                    out.insert(slot.step);
            return out;
        };
        // The rows are 16 steps long and the plan has 4 bars, so the same steps are expected in
        // each bar.
        EXPECT_EQ(steps(V::kick, P::kickSnare), (std::set<std::int64_t>{0, 10}));
        EXPECT_EQ(steps(V::snare, P::kickSnare), (std::set<std::int64_t>{4, 12}));
        EXPECT_EQ(steps(V::closedHat, std::nullopt), (std::set<std::int64_t>{0, 4, 8, 12}));
        EXPECT_TRUE(steps(V::closedHat, P::hiHat).empty());
    }
    EXPECT_GT(countRole(slots, Kind::ghost), 0);
    // The hand is accented against the manual kick and snare.
    s.manual->others.clear();
    for (const auto& slot : planned(s, 1)) {
        if (slot.piece == P::hiHat && Drummer::isTimeVoice(slot.voice) &&
            slot.role.kind() != Kind::extra) {
            // The accents must fall exactly on the union of the manual kick steps 0 and 10 and
            // snare steps 4 and 12: a hat on step 10 is accented, one on step 8 is not. Extras
            // keep their own role and are skipped.
            EXPECT_EQ(slot.role.kind() == Kind::accent,
                      slot.step == 0 || slot.step == 4 || slot.step == 10 || slot.step == 12)
                << slot.step;
        }
    }

    // A muted snare row takes the ghost notes with it.
    s.manual->snareMuted = true;
    const auto muted = planned(s, 4);
    EXPECT_EQ(countRole(muted, Kind::ghost), 0);
    EXPECT_TRUE(std::none_of(muted.begin(), muted.end(), [](const Slot& x) {
        return x.voice == V::snare && x.piece == P::kickSnare;
    }));
}

TEST(DrummerPlan, FinishingTouches) {
    // A crash replaces the hat under it, not the one a step later.
    DrummerSettings s(S::rock, 3);
    std::vector<Slot> slots{Slot::make(V::crash, 1, 0, Slot::Role::accent(), P::cymbals),
                            Slot::make(V::closedHat, 1, 0, Slot::Role::main(), P::hiHat),
                            Slot::make(V::closedHat, 1, 1, Slot::Role::main(), P::hiHat),
                            Slot::make(V::snare, 1, 4, Slot::Role::main(), P::kickSnare),
                            Slot::make(V::snare, 1, 6, Slot::Role::fill(90))};
    auto finished = Drummer::finishSlots(slots, s);
    // Five slots go in and the hat under the crash is dropped. The indices used from here on
    // follow from that: 1 is the remaining hat, 2 the snare on step 4 and 3 the fill's snare.
    ASSERT_EQ(finished.size(), 4u);
    EXPECT_EQ(finished[1].step, 1);

    struct Case {
        S style;
        SnareSound snare;
        std::int64_t loudness;
        V voice;
        Kind kind;
    };
    // A rimshot accents the snare at any of these loudness levels, here even at 10. The automatic
    // choice does so for rock and heavy from 75 up, which is why 74 and 75 are both listed, but
    // not for pop, and center leaves the role alone even at 90.
    const Case cases[] = {
        {S::rock, SnareSound::tom, 80, V::floorTom, Kind::main},
        {S::rock, SnareSound::sideStick, 80, V::sideStick, Kind::main},
        {S::rock, SnareSound::rimshot, 10, V::snare, Kind::accent},
        {S::rock, SnareSound::auto_, 75, V::snare, Kind::accent},
        {S::heavy, SnareSound::auto_, 75, V::snare, Kind::accent},
        {S::rock, SnareSound::auto_, 74, V::snare, Kind::main},
        {S::pop, SnareSound::auto_, 90, V::snare, Kind::main},
        {S::rock, SnareSound::center, 90, V::snare, Kind::main},
    };
    for (const auto& c : cases) {
        // The settings object is shared by all cases, so each case writes all three fields it
        // depends on.
        s.style = c.style;
        s.snare = c.snare;
        s.loudness = c.loudness;
        finished = Drummer::finishSlots(slots, s);
        EXPECT_EQ(finished[2].voice, c.voice);
        EXPECT_EQ(finished[2].role.kind(), c.kind);
        // The fill's snare keeps its sound.
        EXPECT_EQ(finished[3].voice, V::snare);
    }
}

TEST(DrummerPlan, FollowedBassReplacesTheBookKick) {
    DrummerSettings s(S::rock, 3);
    s.fillAmount = 0;
    s.ghostNotes = 0;
    // Steps count on from the region's start, 16 to a 4/4 bar: 16 is step 0 of bar 1 and 30 is
    // step 14 of bar 1. The plan has 4 bars, and the expected set leaves bars 2 and 3 without a
    // kick, so the list is played once and not repeated.
    s.follow = DrummerFollow(stableUUID("t"), std::nullopt, {0, 6, 16, 30}, {12}, 4);
    const auto slots = planned(s, 4);
    std::set<std::pair<std::int64_t, std::int64_t>> kicks;
    // Kicks are gathered whatever piece they belong to, so a kick left over from the style's own
    // pattern would show up as an extra entry.
    for (const auto& slot : slots)
        if (slot.voice == V::kick) kicks.insert({slot.bar, slot.step});
    EXPECT_EQ(kicks,
              (std::set<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {0, 6}, {1, 0}, {1, 14}}));
    EXPECT_TRUE(std::any_of(slots.begin(), slots.end(), [](const Slot& x) {
        return x.voice == V::snare && x.bar == 0 && x.step == 12;
    }));
    // An off kick-and-snare piece follows nothing.
    s.pieces[P::kickSnare] = PieceChoice::off();
    for (const auto& slot : planned(s, 4))
        EXPECT_NE(slot.voice, V::kick);
}

}  // namespace
}  // namespace cadrillo
