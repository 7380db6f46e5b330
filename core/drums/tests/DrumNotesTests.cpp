/*
 * Renders drum machines to notes and compares them with written-out lists or with the Drummer's
 * own output, then checks the edits that move a pattern between steps and the Drummer. Positions
 * are in quarter notes, so a bar of 4/4 is 4 long. Generated parts are not spelled out: the tests
 * call Drummer::hits or Drummer::plan with the pattern's settings and derive the expected result
 * from that, which checks placement rather than musical content.
 */
#include <gtest/gtest.h>

#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerPlan.h"
#include "core/drums/tests/DrumTestPrinting.h"

namespace cadrillo {
namespace {

using V = DrumVoice;
using Steps = std::vector<DrumStep>;
// Here o means off, while in the text read by parseRow an o is an on step.
constexpr DrumStep o = DrumStep::off, x = DrumStep::on, X = DrumStep::accent;
constexpr TimeSignature fourFour{4, 4};

// The defaulted == compares doubles exactly, which suits positions such as 0.25 and 0.125; swung
// and triplet starts are compared with a tolerance instead.
struct Played {
    int pitch;
    double start;
    double length;
    int velocity;
    friend bool operator==(const Played&, const Played&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Played& p) {
        return out << "{" << p.pitch << " @" << p.start << " len " << p.length << " vel "
                   << p.velocity << "}";
    }
};

// Checks that no note is muted or carries an offset before dropping those fields, so comparing the
// reduced lists cannot hide them.
std::vector<Played> played(const std::vector<PartNote>& notes) {
    std::vector<Played> out;
    for (const auto& n : notes) {
        EXPECT_FALSE(n.muted);
        EXPECT_FALSE(n.quantizeOffset || n.gateOffset || n.velocityOffset || n.pitchOffset);
        out.push_back({n.pitch, n.start.value(), n.length.value(), n.velocity});
    }
    return out;
}

DrumMachine oneRow(V voice, Steps steps, std::int64_t swing, std::int64_t perBeat,
                   std::int64_t bars = 1) {
    return DrumMachine({DrumPattern("A", bars, {{voice, std::move(steps)}})}, {"A"}, swing, perBeat,
                       {});
}

DrumPattern drummerPattern(std::string name, std::int64_t bars, std::uint32_t seed) {
    DrumPattern p;
    p.name = std::move(name);
    p.bars = bars;
    p.drummer = DrummerSettings(DrummerStyle::rock, seed);
    return p;
}

TEST(DrumNotes, StarterPlaysTwelveNotes) {
    // Step n starts at n / 4, so the snare's step 4 is at 1, and a note lasts half a step, 0.125.
    // Notes with the same start are ordered by pitch, kick 36 before hat 42.
    const std::vector<Played> expected = {
        {36, 0, 0.125, 90},   {42, 0, 0.125, 90},   {42, 0.5, 0.125, 90}, {38, 1, 0.125, 90},
        {42, 1, 0.125, 90},   {42, 1.5, 0.125, 90}, {36, 2, 0.125, 90},   {42, 2, 0.125, 90},
        {42, 2.5, 0.125, 90}, {38, 3, 0.125, 90},   {42, 3, 0.125, 90},   {42, 3.5, 0.125, 90},
    };
    DrumMachine m = DrumMachine::starter();
    EXPECT_EQ(played(m.notes(fourFour)), expected);
    // The starter has hits on even steps alone, and swing moves the odd ones, so the result stays
    // the same.
    m.swing = 50;
    EXPECT_EQ(played(m.notes(fourFour)), expected);
}

TEST(DrumNotes, SwingDelaysTheOddSixteenthsOnly) {
    // Swing delays an odd sixteenth by its percentage of two thirds of a step: at 60 that is 0.25
    // * 0.6 * 2/3 = 0.1, giving 0.35. On the triplet grid it has no effect. The last case puts its
    // hit on step 17, which is 4.25 before the delay, in the second bar.
    const struct {
        std::int64_t swing;
        std::int64_t perBeat;
        Steps row;
        std::int64_t bars;
        double start;
        double length;
    } cases[] = {
        {50, 4, {o, x}, 1, 0.25 + 0.25 * (0.5 * 0.6666666666666666), 0.125},
        {60, 4, {o, x}, 1, 0.35, 0.125},
        {0, 4, {o, x}, 1, 0.25, 0.125},
        {60, 3, {o, x}, 1, 1.0 / 3, 1.0 / 6},
        {60, 3, {o, o, o, o, o, x}, 1, 5.0 / 3, 1.0 / 6},
        {50, 4, Steps(18, o), 2, 4.25 + 1.0 / 12, 0.125},
    };
    for (auto c : cases) {
        if (c.row.size() == 18) c.row.back() = x;
        const auto notes =
            played(oneRow(V::closedHat, c.row, c.swing, c.perBeat, c.bars).notes(fourFour));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NEAR(notes[0].start, c.start, 1e-12) << c.swing << " " << c.perBeat;
        EXPECT_EQ(notes[0].length, c.length);
    }
    EXPECT_EQ(played(oneRow(V::snare, {X, x}, 0, 4).notes(fourFour)),
              (std::vector<Played>{{38, 0, 0.125, 122}, {38, 0.25, 0.125, 90}}));
}

TEST(DrumNotes, ChainsAndSameSteps) {
    DrumMachine m({DrumPattern("A", 2, {{V::kick, {x}}, {V::closedHat, {x}}, {V::clap, {x}}})},
                  {"A", "Z", "A"}, 0, 4, {});
    // Z has no pattern and takes no time, so the second A begins straight after the first one's 2
    // bars, at 8. Notes come out by pitch, although the closed hat was given before the clap.
    EXPECT_EQ(played(m.notes(fourFour)), (std::vector<Played>{{36, 0, 0.125, 90},
                                                              {39, 0, 0.125, 90},
                                                              {42, 0, 0.125, 90},
                                                              {36, 8, 0.125, 90},
                                                              {39, 8, 0.125, 90},
                                                              {42, 8, 0.125, 90}}));
    EXPECT_TRUE(DrumMachine({}, {}, 0, 4, {}).notes(fourFour).empty());
}

TEST(DrumNotes, RegionsAreRenderedAtTheirBarInEachMeter) {
    // barStart is where bar 4 begins: 4 * 4 = 16 in 4/4, and 12 in both 3/4 and 6/8, since six
    // eighths make three quarters. The region at bar 8 then starts at twice that.
    const struct {
        TimeSignature meter;
        double barStart;
    } meters[] = {{{4, 4}, 16}, {{3, 4}, 12}, {{6, 8}, 12}};
    for (const auto& c : meters) {
        // A step pattern of a region is placed on its own grid; a chain is not played.
        DrumMachine m({drummerPattern("A", 2, 9), DrumPattern("S", 1, {{V::cowbell, {x}}})},
                      {"S", "S"}, 0, 4, {{"A", 4}, {"S", 8}, {"Missing", 12}});
        std::vector<Played> expected;
        for (const auto& hit :
             Drummer::hits(*m.patterns[0].drummer, 2, c.meter.beats, c.meter.unit, {false, 0}))
            expected.push_back(
                {midiNote(hit.voice), c.barStart + hit.position.value(), 0.125, hit.velocity});
        expected.push_back({56, c.barStart * 2, 0.125, 90});
        std::stable_sort(expected.begin(), expected.end(), [](const Played& a, const Played& b) {
            return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
        });
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(played(m.notes(c.meter)), expected) << c.meter.description();
    }
}

TEST(DrumNotes, DrummerHitsArePlacedByBar) {
    // A hit at 1.5 of a region starting at bar 2 of 3/4 sounds at 7.5.
    DrumMachine m({drummerPattern("A", 1, 4)}, {}, 0, 4, {{"A", 2}});
    const auto hits = Drummer::hits(*m.patterns[0].drummer, 1, 3, 4, {false, 0});
    const auto notes = m.notes({3, 4});
    ASSERT_EQ(notes.size(), hits.size());
    for (const auto& hit : hits) {
        const double at = 6.0 + hit.position.value();
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const PartNote& n) {
            return n.start.value() == at && n.pitch == midiNote(hit.voice) &&
                   n.velocity == hit.velocity && n.length.value() == 0.125;
        })) << at;
    }
}

TEST(DrumNotes, NotesOfChosenRegions) {
    DrumMachine m({drummerPattern("A", 4, 1), drummerPattern("B", 4, 2)}, {}, 0, 4,
                  {{"A", 0}, {"B", 4}});
    EXPECT_TRUE(m.regionNotes(fourFour, {}).empty());
    // Indices outside the two regions are ignored, which also lets {1, 5} below return just the
    // region at index 1.
    EXPECT_TRUE(m.regionNotes(fourFour, {-1, 2}).empty());
    const auto all = m.notes(fourFour);
    const auto second = m.regionNotes(fourFour, {1, 5});
    std::vector<PartNote> expected;
    // Region B covers the 4 bars from bar 4, which is 16 up to 32; regionNotes keeps these song
    // positions rather than starting at 0.
    for (const auto& n : all)
        if (n.start.value() >= 16 && n.start.value() < 32) expected.push_back(n);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(second, expected);
    EXPECT_EQ(static_cast<std::ptrdiff_t>(m.regionNotes(fourFour, {0, 1}).size()),
              std::count_if(all.begin(), all.end(), [](const PartNote& n) {
                  return n.start.value() >= 0 && n.start.value() < 32;
              }));
}

// ---- Step patterns and the Drummer ----

TEST(DrumSwitching, UsingTheDrummerAndRegenerating) {
    DrumMachine m = DrumMachine::starter();
    m.addPattern(2);
    m.chain = {"A", "B"};
    // B is still a step pattern here, so the mixed chain stays as it is and no regions appear.
    m.useDrummer("A", 11);
    const DrumPattern& a = m.patterns[0];
    ASSERT_TRUE(a.drummer);
    EXPECT_EQ(a.drummer->fillAmount, 0);
    EXPECT_EQ(a.drummer->seed, 11u);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_FALSE(m.hasRegions());

    m.useDrummer("B", 12);
    EXPECT_EQ(m.patterns[1].drummer->fillAmount, DrummerSettings(DrummerStyle::rock, 1).fillAmount);
    // Every pattern of the chain is the Drummer's now: the chain became regions.
    EXPECT_EQ(m.regions, (std::vector<DrumRegion>{{"A", 0}, {"B", 1}}));
    EXPECT_TRUE(m.chain.empty());

    // Regenerating replaces more than the seed: the generator number goes from 1 to 3 and the
    // stored tempo is cleared.
    m.patterns[0].drummer->tempo = MeterBPM(120);
    m.patterns[0].drummer->generator = 1;
    m.regenerate("A", 99);
    EXPECT_EQ(m.patterns[0].drummer->seed, 99u);
    EXPECT_EQ(m.patterns[0].drummer->generator, 3);
    EXPECT_EQ(m.patterns[0].drummer->tempo, std::nullopt);

    DrumMachine steps = DrumMachine::starter();
    const DrumMachine before = steps;
    steps.regenerate("A", 5);
    steps.useDrummer("Z", 5);
    steps.convertToSteps("A", fourFour);
    EXPECT_EQ(steps, before);
}

// S has no rows, which leaves the conversion of D free to choose the grid; D sits at index 1,
// where the tests below reach it.
DrumMachine withDrummerPattern(DrummerStyle style, std::int64_t bars) {
    DrumMachine m({DrumPattern("S", 1, {}), drummerPattern("D", bars, 3)}, {"S"}, 0, 4, {});
    m.patterns[1].drummer->setStyle(style);
    return m;
}

TEST(DrumSwitching, ConvertingToStepsChoosesTheGrid) {
    DrumMachine jazz = withDrummerPattern(DrummerStyle::jazz, 2);
    jazz.convertToSteps("D", fourFour);
    EXPECT_EQ(jazz.stepsPerBeat, 3);
    EXPECT_FALSE(jazz.patterns[1].drummer);
    for (const auto& [voice, row] : jazz.patterns[1].rows)
        EXPECT_EQ(row.size(), 24u) << rawValue(voice);

    DrumMachine compound = withDrummerPattern(DrummerStyle::jazz, 2);
    compound.convertToSteps("D", {6, 8});
    EXPECT_EQ(compound.stepsPerBeat, 4);

    // Grid and swing belong to the whole machine, and a step in S already depends on them, so the
    // conversion keeps 4 and 17 even for jazz.
    DrumMachine busy = withDrummerPattern(DrummerStyle::jazz, 2);
    busy.patterns[0].rows[V::kick] = {o, x};
    busy.swing = 17;
    busy.convertToSteps("D", fourFour);
    EXPECT_EQ(busy.stepsPerBeat, 4);
    EXPECT_EQ(busy.swing, 17);

    // The Drummer's swing carries over when it applies to sixteenths, limited to 60; without that
    // flag the machine ends up at 0.
    DrumMachine rock = withDrummerPattern(DrummerStyle::rock, 1);
    rock.patterns[1].drummer->swingSixteenths = true;
    rock.patterns[1].drummer->swing = 70;
    rock.convertToSteps("D", fourFour);
    EXPECT_EQ(rock.swing, 60);
    DrumMachine straight = withDrummerPattern(DrummerStyle::rock, 1);
    straight.patterns[1].drummer->swing = 70;
    straight.convertToSteps("D", fourFour);
    EXPECT_EQ(straight.swing, 0);
}

TEST(DrumSwitching, ConvertingToStepsKeepsWhatThePlanPutsOnTheGrid) {
    DrumMachine m = withDrummerPattern(DrummerStyle::rock, 2);
    // Copied first, because the conversion removes the Drummer settings that the plan below needs.
    const DrummerSettings settings = *m.patterns[1].drummer;
    m.patterns[1].keptLines = {"kept"};
    m.convertToSteps("D", fourFour);
    const DrumPattern& d = m.patterns[1];
    EXPECT_EQ(d.name, "D");
    EXPECT_EQ(d.bars, 2);
    EXPECT_EQ(d.keptLines, std::vector<std::string>{"kept"});

    // The rows hold the plan's slots on the grid: ghost notes and slots off the grid or
    // past the pattern leave no step, loud slots are accents, and an accent is never lost
    // to a plain hit on the same step.
    const auto [grid, slots] = Drummer::plan(settings, 2, 4, 4, false);
    ASSERT_EQ(grid.perBeat, 4);
    std::map<V, Steps> expected;
    for (const auto& slot : slots) {
        using Kind = Drummer::Slot::Role::Kind;
        if (slot.offset.value() != 0 || slot.role.kind() == Kind::ghost) continue;
        if (slot.bar >= 2 || slot.step >= 16) continue;
        const bool loud = slot.role.kind() == Kind::accent || slot.velocity.value_or(0) >= 108 ||
                          slot.role.level().value_or(0) >= 108;
        auto& row = expected[slot.voice];
        // Gives the row its full length, 2 bars of 16, on the voice's first kept slot; later calls
        // change nothing. A voice without a kept slot gets no row. Bar 1, step 4 lands at index
        // 20.
        row.resize(32, o);
        auto& step = row[static_cast<std::size_t>(slot.bar * 16 + slot.step)];
        if (step != X) step = loud ? X : x;
    }
    EXPECT_EQ(d.rows, expected);
    EXPECT_FALSE(expected.empty());
}

TEST(DrumSwitching, StampingTheTempo) {
    DrumMachine m = DrumMachine::drummerStarter(1);
    m.addRegion(std::nullopt, 4, 2);
    // Taken before the edit, so against previous the first pattern is unchanged and the second one
    // differs.
    const DrumMachine previous = m;
    m.patterns[1].drummer->complexity = 90;

    DrumMachine none = m;
    none.stampTempo(std::nullopt, &previous);
    none.stampTempo(MeterBPM(0), &previous);
    EXPECT_EQ(none, m);

    DrumMachine fresh = m;
    fresh.stampTempo(MeterBPM(120), nullptr);
    EXPECT_EQ(fresh.patterns[0].drummer->tempo, MeterBPM(120));
    EXPECT_EQ(fresh.patterns[1].drummer->tempo, MeterBPM(120));

    DrumMachine changed = m;
    // With a previous machine, a pattern is stamped when it differs from its earlier self and has
    // no tempo yet; with none, as above, both are stamped.
    changed.stampTempo(MeterBPM(120), &previous);
    EXPECT_EQ(changed.patterns[0].drummer->tempo, std::nullopt);
    EXPECT_EQ(changed.patterns[1].drummer->tempo, MeterBPM(120));

    DrumMachine kept = m;
    kept.patterns[1].drummer->tempo = MeterBPM(90);
    kept.stampTempo(MeterBPM(120), &previous);
    EXPECT_EQ(kept.patterns[1].drummer->tempo, MeterBPM(90));
}

TEST(DrumSwitching, DrummerStarter) {
    // The machine starts out with a region and an empty chain, the same form that a chain takes
    // once all its patterns use the Drummer.
    const DrumMachine m = DrumMachine::drummerStarter(8);
    EXPECT_EQ(m.regions, (std::vector<DrumRegion>{{"A", 0}}));
    EXPECT_TRUE(m.chain.empty());
    EXPECT_EQ(m.bars(), 8);
    EXPECT_EQ(m.swing, 0);
    EXPECT_EQ(m.stepsPerBeat, 4);
    ASSERT_TRUE(m.patterns[0].drummer);
    EXPECT_EQ(m.patterns[0].drummer->seed, 8u);
}

}  // namespace
}  // namespace cadrillo
