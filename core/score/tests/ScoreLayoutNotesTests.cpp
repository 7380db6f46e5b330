// Notes on the engraved page: spelling and accidentals, stems and beams, heads, dots,
// ledger lines, rests and ties.

#include <gtest/gtest.h>

#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;
using K = ScoreLine::Kind;
using S = ScoreSymbol;

constexpr double eps = 1e-9;

ScorePage engrave(const std::vector<MeasureSpec>& measures, ScoreLayout::Input in = {}) {
    return ScoreLayout::layOut(readingOf({measures}), in);
}

// The accidental glyphs of a page in order, as alterations ("#", "b", "n").
std::string accidentals(const ScorePage& page) {
    std::string out;
    for (const auto& g : page.glyphs) {
        if (g.symbol == ScoreSymbols::codePoint(S::sharp)) out += "#";
        if (g.symbol == ScoreSymbols::codePoint(S::flat)) out += "b";
        if (g.symbol == ScoreSymbols::codePoint(S::natural)) out += "n";
    }
    return out;
}

TEST(ScoreLayoutNotes, AccidentalsWithinAMeasureAndAcrossTies) {
    struct Case {
        const char* what;
        std::vector<MeasureSpec> measures;
        std::string printed;
    };
    const std::vector<Case> cases{
        {"F sharp twice, F, then a new measure",
         {{{0, NV::quarter, {66}},
           {48, NV::quarter, {66}},
           {96, NV::quarter, {67}},
           {144, NV::quarter, {65}}},
          {{0, NV::whole, {66}}}},
         "#n#"},
        // Before a note a semitone lower, the speller writes G flat.
        {"leaning to the next note", {{{0, NV::half, {66}}, {96, NV::half, {65}}}}, "b"},
        // The tied F sharp prints nothing but sets the state: the next F sharp prints
        // nothing, the F prints its natural.
        {"tie into the next measure",
         {{{0, NV::whole, {66}, true}},
          {{0, NV::quarter, {66}},
           {48, NV::quarter, {66}},
           {96, NV::quarter, {67}},
           {144, NV::quarter, {65}}}},
         "#n"},
        // F and F sharp on one staff position keep the event's pitch order.
        {"same position", {{{0, NV::whole, {65, 66}}}}, "#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accidentals(engrave(c.measures)), c.printed) << c.what;
}

TEST(ScoreLayoutNotes, SpellingsOfTiedAndStoredNotes) {
    // Bb stored for the first note; the tied note keeps Bb although the speller would
    // write A# in C major.
    ScoreLayout::Input in;
    in.spellings = {{ScoreTicks(0), 70, 6, -1}};
    ScorePage page = engrave({{{0, NV::whole, {70}, true}}, {{0, NV::whole, {70}}}}, in);
    ASSERT_EQ(page.heads.size(), 2u);
    EXPECT_DOUBLE_EQ(page.heads[0].y, page.systems[0].staffMiddles[0]);
    EXPECT_DOUBLE_EQ(page.heads[1].y - page.systems[page.measures[1].system].staffMiddles[0], 0);
    EXPECT_EQ(accidentals(page), "b");

    // E sharp stored for concert pitch no longer fits when written a tone higher.
    in.spellings = {{ScoreTicks(0), 65, 2, 1}};
    page = engrave({{{0, NV::whole, {65}}}}, in);
    EXPECT_DOUBLE_EQ(page.heads[0].y, page.systems[0].staffMiddles[0] + 2);  // E#4, p = -4
    in.transposition = 2;
    page = engrave({{{0, NV::whole, {65}}}}, in);
    EXPECT_DOUBLE_EQ(page.heads[0].y, page.systems[0].staffMiddles[0] + 1);  // G4, p = -2
    EXPECT_EQ(accidentals(page), "");
}

TEST(ScoreLayoutNotes, PercussionAndGuitarStaves) {
    ScoreLayout::Input in;
    in.clef = ScoreClef::percussion;
    in.key = KeySignature(3, false);
    in.transposition = 2;
    // The snare's C5 in its space, the ride's F5 on the top line with a cross head.
    ScorePage page = engrave({{{0, NV::half, {72, 77}}, {96, NV::half, {72}}}}, in);
    const double m = page.systems[0].staffMiddles[0];
    EXPECT_TRUE(glyphsOf(page, S::sharp).empty());
    ASSERT_EQ(glyphsOf(page, S::noteheadXHalf).size(), 1u);
    EXPECT_DOUBLE_EQ(glyphsOf(page, S::noteheadXHalf)[0].y, m - 2);
    EXPECT_EQ(glyphsOf(page, S::noteheadHalf).size(), 2u);
    EXPECT_DOUBLE_EQ(glyphsOf(page, S::noteheadHalf)[0].y, m - 0.5);
    // Stems point up on a percussion staff whatever the notes.
    EXPECT_EQ(glyphsOf(page, S::percussionClef).size(), 1u);
    const auto stems = linesOf(page, K::stem);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_LT(stems[0].y2, stems[0].y1);

    // A guitar's E3 is written as E4 on its octave treble staff.
    in = {};
    in.clef = ScoreClef::guitar;
    page = engrave({{{0, NV::whole, {52}}}}, in);
    EXPECT_DOUBLE_EQ(page.heads[0].y, page.systems[0].staffMiddles[0] + 2);
    EXPECT_EQ(page.heads[0].pitch, 52);
    EXPECT_EQ(glyphsOf(page, S::gClef8vb).size(), 1u);
}

TEST(ScoreLayoutNotes, BeamingByBeat) {
    struct Case {
        const char* what;
        std::int64_t beats, unit;
        MeasureSpec measure;
        std::size_t beams, flags;
    };
    const std::vector<Case> cases{
        {"two eighths on one beat", 4, 4, {{0, NV::eighth, {71}}, {24, NV::eighth, {72}}}, 1, 0},
        {"eighths on beats 1 and 2", 4, 4, {{24, NV::eighth, {71}}, {48, NV::eighth, {72}}}, 0, 2},
        {"6/8 in two beats",
         6,
         8,
         {{0, NV::eighth, {71}},
          {24, NV::eighth, {72}},
          {48, NV::eighth, {74}},
          {72, NV::eighth, {71}},
          {96, NV::eighth, {72}},
          {120, NV::eighth, {74}}},
         2,
         0},
        {"a rest between",
         6,
         8,
         {{0, NV::eighth, {71}}, {24, NV::eighth, {}}, {48, NV::eighth, {72}}},
         0,
         2},
        {"triplet eighths",
         4,
         4,
         {{0, NV::eighth, {71}, false, 0, true},
          {16, NV::eighth, {72}, false, 0, true},
          {32, NV::eighth, {74}, false, 0, true}},
         1,
         0},
    };
    for (const auto& c : cases) {
        ScoreLayout::Input in;
        in.beats = c.beats;
        in.unit = c.unit;
        const ScorePage page = engrave({c.measure}, in);
        EXPECT_EQ(page.beams.size(), c.beams) << c.what;
        EXPECT_EQ(glyphsOf(page, S::flag8thDown).size() + glyphsOf(page, S::flag8thUp).size(),
                  c.flags)
            << c.what;
    }
}

TEST(ScoreLayoutNotes, BeamSlopeIsLimitedAndInnerStemsMeetIt) {
    // C3 (p = -13) to C7 (p = 15): stems down; the beam rises by one space only.
    const ScorePage page = engrave({{{0, NV::eighth, {48}}, {24, NV::eighth, {96}}}});
    const double m = page.systems[0].staffMiddles[0];
    ASSERT_EQ(page.beams.size(), 1u);
    EXPECT_NEAR(page.beams[0].y1, m + 10 - 0.25, eps);
    EXPECT_NEAR(page.beams[0].y2, m + 9 - 0.25, eps);
    const auto stems = linesOf(page, K::stem);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_NEAR(stems[1].y1, m - 7.5, eps);
    EXPECT_NEAR(stems[1].y2, m + 9, eps);
}

TEST(ScoreLayoutNotes, SixteenthStubsPointToTheirNeighbour) {
    for (const bool last : {true, false}) {
        const MeasureSpec measure =
            last ? MeasureSpec{{0, NV::eighth, {71}}, {24, NV::sixteenth, {71}}}
                 : MeasureSpec{{0, NV::sixteenth, {71}}, {12, NV::eighth, {71}}};
        const ScorePage page = engrave({measure});
        ASSERT_EQ(page.beams.size(), 2u);
        const auto& stub = page.beams[1];
        EXPECT_NEAR(stub.x2 - stub.x1, 1.1, eps);
        const auto stems = linesOf(page, K::stem);
        const double sixteenthStem = last ? stems[1].x1 : stems[0].x1;
        EXPECT_DOUBLE_EQ(last ? stub.x2 : stub.x1, sixteenthStem) << last;
        // Stems down: the secondary beam lies 0.75 above the primary.
        EXPECT_NEAR(stub.y1, page.beams[0].y1 - 0.75, 1e-6);
    }
}

TEST(ScoreLayoutNotes, StemsOfSinglesAndChords) {
    // B4 on the middle line: down, 3.5 long. C6 (p = 8): down to the middle line.
    ScorePage page = engrave({{{0, NV::half, {71}}, {96, NV::half, {84}}}});
    double m = page.systems[0].staffMiddles[0];
    auto stems = linesOf(page, K::stem);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_DOUBLE_EQ(stems[0].y2, m + 3.5);
    EXPECT_DOUBLE_EQ(stems[0].x1, page.heads[0].x + 0.06);
    EXPECT_DOUBLE_EQ(stems[1].y1, m - 4);
    EXPECT_DOUBLE_EQ(stems[1].y2, m);
    EXPECT_EQ(linesOf(page, K::ledger).size(), 2u);

    // C-D-E: up; D to the right of the stem, C and E to its left.
    page = engrave({{{0, NV::whole, {60, 62, 64}}}});
    ASSERT_EQ(page.heads.size(), 3u);
    const double x = page.heads[0].x;
    EXPECT_EQ(page.heads[1].pitch, 62);
    EXPECT_NEAR(page.heads[1].x - x, 1.69, eps);
    EXPECT_DOUBLE_EQ(page.heads[2].x, x);
}

TEST(ScoreLayoutNotes, SecondsWithADownStem) {
    // C6 and D#6: stem down, the C drawn left of the stem; the sharp moves further left
    // and the ledger lines reach over both heads.
    const ScorePage page = engrave({{{0, NV::quarter, {84, 87}}}});
    ASSERT_EQ(page.heads.size(), 2u);
    const double x = page.heads[0].x;
    EXPECT_NEAR(page.heads[1].x, x - 1.18, eps);
    const auto sharps = glyphsOf(page, S::sharp);
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_NEAR(sharps[0].x, x - 1.18 - 0.3 - 1, eps);
    const auto ledgers = linesOf(page, K::ledger);
    ASSERT_EQ(ledgers.size(), 2u);
    EXPECT_NEAR(ledgers[0].x1, x - 0.4 - 1.18, eps);
    EXPECT_NEAR(ledgers[0].x2, x + 1.18 + 0.4, eps);
}

TEST(ScoreLayoutNotes, AccidentalColumns) {
    // C#4 F#4 G#4: three columns 1.1 apart from the top down.
    ScorePage page = engrave({{{0, NV::whole, {61, 66, 68}}}});
    double x = page.heads[1].x;  // F#, unshifted: the G# is beside the stem
    std::vector<double> xs;
    for (const auto& g : glyphsOf(page, S::sharp))
        xs.push_back(g.x - x);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[0], -1.3, eps);
    EXPECT_NEAR(xs[1], -2.4, eps);
    EXPECT_NEAR(xs[2], -3.5, eps);

    // An octave shares one column.
    page = engrave({{{0, NV::whole, {61, 73}}}});
    const auto sharps = glyphsOf(page, S::sharp);
    ASSERT_EQ(sharps.size(), 2u);
    EXPECT_DOUBLE_EQ(sharps[0].x, sharps[1].x);
}

TEST(ScoreLayoutNotes, DotsAndLedgerLines) {
    // A dot of a note on a line goes to the space above; in a space it stays level.
    ScorePage page = engrave({{{0, NV::half, {71}, false, 1}, {144, NV::quarter, {72}}}});
    const auto dots = glyphsOf(page, S::dot);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_DOUBLE_EQ(dots[0].y, page.heads[0].y - 0.5);
    EXPECT_DOUBLE_EQ(dots[0].x, page.heads[0].x + 1.18 + 0.4);
    page = engrave({{{0, NV::half, {72}, false, 1}}});
    EXPECT_DOUBLE_EQ(glyphsOf(page, S::dot)[0].y, page.heads[0].y);

    struct Case {
        int pitch;
        std::size_t ledgers;
    };
    for (const Case c : {Case{77, 0}, Case{81, 1}, Case{83, 1}, Case{84, 2}, Case{62, 0},
                         Case{60, 1}, Case{57, 2}}) {
        page = engrave({{{0, NV::whole, {c.pitch}}}});
        EXPECT_EQ(linesOf(page, K::ledger).size(), c.ledgers) << c.pitch;
    }
}

TEST(ScoreLayoutNotes, Rests) {
    ScoreReading reading = readingOf({{{{0, NV::half, {}}, {96, NV::quarter, {}, false, 1}}}});
    reading.staves[0].push_back(restMeasures(1)[0]);
    ScoreLayout::Input in;
    const ScorePage page = ScoreLayout::layOut(reading, in);
    const double m = page.systems[0].staffMiddles[0];
    const auto& frame = page.measures[1];
    const auto wholes = glyphsOf(page, S::restWhole);
    ASSERT_EQ(wholes.size(), 1u);
    EXPECT_DOUBLE_EQ(wholes[0].x, (frame.x0 + frame.x1) / 2 - 0.75);
    EXPECT_DOUBLE_EQ(wholes[0].y, m - 1);
    ASSERT_EQ(page.rests.size(), 3u);
    EXPECT_EQ(page.rests[2], (ScoreRestHit{frame.x0 + 0.5, m - 1, 0, 0, ScoreTicks(192)}));
    EXPECT_EQ(glyphsOf(page, S::restHalf).size(), 1u);
    ASSERT_EQ(glyphsOf(page, S::dot).size(), 1u);
    EXPECT_DOUBLE_EQ(glyphsOf(page, S::dot)[0].x, page.rests[1].x + 1.6);
    EXPECT_EQ(page.rests[1].tick, ScoreTicks(96));
}

TEST(ScoreLayoutNotes, TripletNumbersPerBeat) {
    // Triplet quarters at 0, 32, 64: two in the first beat, one in the second.
    const ScorePage page = engrave({{{0, NV::quarter, {71}, false, 0, true},
                                     {32, NV::quarter, {71}, false, 0, true},
                                     {64, NV::quarter, {71}, false, 0, true},
                                     {96, NV::half, {71}}}});
    const auto numbers = glyphsOf(page, S::tuplet3);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_NEAR(numbers[0].x, (page.heads[0].x + page.heads[1].x + 1.18) / 2 - 0.5, eps);
    // Stems down: below the staff, at least 4.5 below the middle.
    const double m = page.systems[0].staffMiddles[0];
    EXPECT_DOUBLE_EQ(numbers[0].y, std::max(m + 4.5, m + 3.5 + 1.8));
}

TEST(ScoreLayoutNotes, TiesOnOneSystemAndAcrossABreak) {
    ScoreLayout::Input in;
    in.width = 25;  // a measure a system
    const ScorePage page = engrave({{{0, NV::whole, {71, 74}, true}}, {{0, NV::whole, {71}}}}, in);
    ASSERT_EQ(page.systems.size(), 2u);
    // Only the B has a partner; stem down, so the tie lies above, 0.7 over the head.
    ASSERT_EQ(page.ties.size(), 2u);
    const double m0 = page.systems[0].staffMiddles[0], m1 = page.systems[1].staffMiddles[0];
    EXPECT_EQ(page.ties[0],
              (ScoreTie{page.heads[0].x + 1.69 + 0.15, page.measures[0].x1, m0 - 0.7, true}));
    EXPECT_EQ(page.ties[1],
              (ScoreTie{page.measures[1].x0 - 0.5, page.heads[2].x - 0.15, m1 - 0.7, true}));

    const ScorePage one = engrave({{{0, NV::half, {60}, true}, {96, NV::half, {60}}}});
    ASSERT_EQ(one.ties.size(), 1u);
    EXPECT_EQ(one.ties[0], (ScoreTie{one.heads[0].x + 1.18 + 0.15, one.heads[1].x - 0.15,
                                     one.heads[0].y + 0.7, false}));
}

TEST(ScoreLayoutNotes, SelectionAndRangeWarnings) {
    ScoreLayout::Input in;
    in.selection = {1};
    ScorePage page = engrave({{{0, NV::whole, {59, 61, 65}}}}, in);
    EXPECT_TRUE(page.rangeWarnings.isEmpty());
    for (const auto& g : page.glyphs)
        EXPECT_FALSE(g.range.has_value());

    in.range = InstrumentRange{{60, 72}, {62, 70}};
    page = engrave({{{0, NV::whole, {59, 61, 65}}}}, in);
    EXPECT_EQ(page.rangeWarnings, (RangeCount{1, 1}));
    const auto heads = glyphsOf(page, S::noteheadWhole);
    ASSERT_EQ(heads.size(), 3u);  // highest first
    EXPECT_EQ(heads[0].range, std::nullopt);
    EXPECT_EQ(heads[1].range, RangeWarning::stretch);
    EXPECT_EQ(heads[2].range, RangeWarning::beyond);
    EXPECT_TRUE(heads[1].selected);  // the middle pitch's source is note 1
    EXPECT_FALSE(heads[0].selected);
    EXPECT_EQ(page.heads[1].sources, (std::vector<std::int64_t>{1}));
}

TEST(ScoreLayoutNotes, FewerSetupsThanStaves) {
    // A full score passing one setup for a two-staff reading engraves one staff.
    ScoreLayout::Input in;
    in.setups = std::vector<ScoreStaffSetup>(1);
    const auto reading = readingOf({{{{0, NV::whole, {71}}}}, {{{0, NV::whole, {50}}}}});
    const ScorePage page = ScoreLayout::layOut(reading, in);
    EXPECT_EQ(page.systems[0].staffMiddles.size(), 1u);
    EXPECT_EQ(page.heads.size(), 1u);
}

}  // namespace
}  // namespace cadrillo
