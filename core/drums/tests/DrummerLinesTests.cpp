/*
 * Checks that drummer settings can be turned into text lines with textLines() and rebuilt from
 * them with applyLine(), one line at a time. Two tests build settings by hand, check the written
 * lines, then feed those lines into a reader's starting value and compare the result with the
 * source. The third walks a table of single lines, each tried on fresh settings after any
 * preparatory lines. It checks whether the line is accepted, that a refused line changes nothing,
 * and optionally a condition on the resulting settings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/drums/DrummerSettings.h"

namespace cadrillo {
namespace {

using P = DrummerPiece;

// Turns a drawn rhythm into one bool per step: x is a hit, a dash is a rest, and any other
// character is dropped. The bar marks are therefore only for the eye: "x---|----" gives eight
// steps, the first one true. A mistyped character shortens the row instead of failing.
std::vector<bool> steps(std::string_view text) {
    std::vector<bool> out;
    for (char c : text)
        if (c == 'x' || c == '-') out.push_back(c == 'x');
    return out;
}

// The same text appears spelled out in the expected Follow line of the first test, so the two must
// change together. It must also stay a parsable UUID, because workedExample() dereferences the
// parse result without checking it.
const char* const takeText = "3F2A9C1E-5B7D-4E08-9A61-2C4F7D8E0B13";

// Settings whose written form is spelled out in full by the first test. Fields left alone here
// still show up there: the fill values 30 / 40 and generator 3 come from the constructor, not from
// an assignment below.
DrummerSettings workedExample() {
    DrummerSettings s(DrummerStyle::funk, 123);
    s.complexity = 55;
    s.loudness = 70;
    // Patterns count from 0 here but from 1 in the text, so pattern(1) is written as "Kick &
    // Snare: 2". That is also why the table refuses a written 0. Pieces without an entry, here
    // hi-hat, toms and percussion, are written as auto.
    s.pieces = {{P::kickSnare, PieceChoice::pattern(1)}, {P::cymbals, PieceChoice::off()}};
    s.swing = 15;
    s.swingSixteenths = true;
    s.feel = -10;
    s.ghostNotes = 45;
    s.humanize = 20;
    s.snare = SnareSound::rimshot;
    s.hiHat = HiHatPosition::halfOpen;
    s.percussion = Percussion::shaker(2);
    s.dynamics = 120;
    s.tempo = MeterBPM(96);
    s.placedFills = {{QuarterNotes(7), QuarterNotes(8)}, {QuarterNotes(15.5), QuarterNotes(16)}};
    s.busy = {{P::kickSnare, 60}};
    s.locks = {DrummerLock::swing};
    ManualPattern m;
    m.bars = 1;
    m.kick = steps("x---|----|x-x-|----");
    m.snare = steps("----|x---|----|x---");
    // The mute is kept apart from the steps and is written as a leading "!" on the row, so a muted
    // row keeps its rhythm.
    m.snareMuted = true;
    s.manual = m;
    // The arguments are the take, the bar range, the kick steps, the snare steps and the steps per
    // beat. The empty snare list still produces a bare "Follow Snare:" line, and 4 steps per beat
    // is written as "16ths".
    s.follow = DrummerFollow(*UUID::parse(takeText), DrummerFollow::Bars{1, 8}, {0, 6, 8}, {}, 4);
    return s;
}

// What the drum-file reader starts a block with: the style's defaults, seed 1, generator 1.
DrummerSettings readerDefaults(DrummerStyle style) {
    DrummerSettings s(style, 1);
    // Differs from the 3 that the constructor gives the worked example, so the round trip succeeds
    // only if the Generator line is really read.
    s.generator = 1;
    return s;
}

TEST(DrummerLines, WorkedExampleIsWrittenExactlyAndReadBack) {
    // The vectors are compared element by element, so the order of the lines is checked as well as
    // their text.
    const std::vector<std::string> expected{
        "Drummer: Funk",
        "Seed: 123",
        "Generator: 3",
        "Complexity: 55",
        "Loudness: 70",
        "Kick & Snare: 2",
        "Hi-Hat: auto",
        "Cymbals: off",
        "Toms: auto",
        "Percussion: auto",
        "Fills: 30 / 40",
        "Swing: 15 16ths",
        "Feel: -10",
        "Ghost Notes: 45",
        "Humanize: 20",
        "Time: normal",
        "Snare: rimshot",
        "Hi-Hat Position: Half Open",
        "Percussion Sound: Shaker 2",
        "Dynamics: 120",
        "Tempo: 96",
        "Fills At: 7-8, 15.5-16",
        "Busy: Kick & Snare 60",
        "Locks: swing",
        "Manual: 1 bar",
        "Manual Kick: x---|----|x-x-|----",
        "Manual Snare: !----|x---|----|x---",
        "Follow: 3F2A9C1E-5B7D-4E08-9A61-2C4F7D8E0B13 bars 1-8",
        "Follow Kick: 0 6 8",
        "Follow Snare:",
        "Follow Steps: 16ths",
    };
    const auto settings = workedExample();
    const auto lines = settings.textLines();
    EXPECT_EQ(lines, expected);

    auto read = readerDefaults(DrummerStyle::funk);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(read.applyLine(lines[i])) << lines[i];
    EXPECT_EQ(read, settings);
    // Five piece lines were read but only two entries may remain: an auto line must leave no entry
    // behind.
    EXPECT_EQ(read.pieces.size(), 2u);
}

TEST(DrummerLines, OptionalLinesAndRoundTrips) {
    // This seed is the largest 32-bit unsigned value; the table below shows that one more is
    // refused.
    DrummerSettings s(DrummerStyle::jazz, 4294967295u);
    s.setStyle(DrummerStyle::jazz);
    s.styleName = "Bossa ";
    s.cymbalSound = CymbalSound::crash2;
    s.time = DrummerTime::double_;
    s.snare = SnareSound::sideStick;
    s.locks = {DrummerLock::swing, DrummerLock::fillAmount};
    s.busy = {{P::percussion, 5}, {P::hiHat, 70}};
    ManualPattern m;
    m.bars = 2;
    // The ride has five steps, which shows the grouping: a bar mark follows each full group of
    // four, so it is written "x-x-|x" after the mute sign. The hi-hat row exists but is empty.
    m.others = {{ManualPiece::ride, steps("x-x-x")}, {ManualPiece::hiHat, {}}};
    m.othersMuted = {ManualPiece::ride};
    s.manual = m;
    // No bar range, no kick steps, and 3 steps per beat, which is written as "triplets".
    s.follow = DrummerFollow(stableUUID("t"), std::nullopt, {}, {3}, 3);
    s.placedFills = {{QuarterNotes(0.00001), QuarterNotes(2)}};

    const auto lines = s.textLines();
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // One trailing blank goes, as from the style name.
    EXPECT_EQ(lines.front(), "Drummer: Bossa");
    EXPECT_TRUE(has("Seed: 4294967295"));
    EXPECT_TRUE(has("Time: double"));
    EXPECT_TRUE(has("Snare: side stick"));
    // The lead is never assigned in this test, so this line comes from the jazz style.
    EXPECT_TRUE(has("Lead: Cymbals"));
    EXPECT_TRUE(has("Cymbals Sound: Crash 2"));
    // Busy pieces and locks are held in an ordered map and set, so they are written in enum order,
    // not in the order they were listed above. Reordering those enums would change the text.
    EXPECT_TRUE(has("Busy: Hi-Hat 70, Percussion 5"));
    EXPECT_TRUE(has("Locks: fill amount, swing"));
    EXPECT_TRUE(has("Manual: 2 bars"));
    // Rows without steps are still written, with nothing after the colon, and the loop further
    // down requires such lines to be accepted.
    EXPECT_TRUE(has("Manual Kick:"));
    EXPECT_TRUE(has("Manual Hi-Hat:"));
    EXPECT_TRUE(has("Manual Ride: !x-x-|x"));
    EXPECT_TRUE(has("Follow Kick:"));
    EXPECT_TRUE(has("Follow Steps: triplets"));
    // Small positions are written without an exponent so that the line reads back.
    EXPECT_TRUE(has("Fills At: 0.00001-2"));
    // Rules out this exact text only, whereas the loop below matches by prefix and so fails on any
    // hi-hat position or tempo. None of the three fields is set in this test.
    EXPECT_FALSE(has("Dynamics: 100"));
    for (const auto& l : lines)
        EXPECT_FALSE(l.starts_with("Hi-Hat Position") || l.starts_with("Tempo")) << l;

    auto read = readerDefaults(DrummerStyle::jazz);
    // The name travels in the Drummer line, which the loop skips, so it has to be set by hand.
    read.styleName = "Bossa";
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(read.applyLine(lines[i])) << lines[i];
    // Compared with the clamped copy because applyLine() brings values into range as it reads. The
    // name is then overwritten, since the source carries a trailing blank.
    auto expected = s.clamped();
    expected.styleName = "Bossa";
    EXPECT_EQ(read, expected);
}

// One row of the table. The before lines must all be accepted, and what is the label printed on
// failure. A null holds becomes an empty std::function, which means there is no condition to check
// beyond acceptance.
struct LineCase {
    const char* what;
    std::vector<const char*> before;
    const char* line;
    bool accepted;
    std::function<bool(const DrummerSettings&)> holds;
};

// These strings own the characters that table rows point to through c_str(). They must be defined
// above the table, since globals in one source file are initialised in order, and must not become
// temporaries, which would leave the pointers dangling.
const std::string followLine = std::string("Follow: ") + takeText;
const std::string followReversed = followLine + " bars 8-1";
const std::string followRanged = followLine + " BARS 2-5";

// Rows are independent, so their order is free. Many numbers are pulled into range: swing 90
// becomes 60, feel -99 becomes -50, tempo 5000 becomes 999, tambourine 7 becomes 3 and 9 manual
// bars become 4. Others are refused outright, such as tempo 0 or seed 4294967296, while generator
// 7 is stored as it stands.
const LineCase lineCases[] = {
    {"auto removes a piece entry",
     {"Toms: 3"},
     "Toms: auto",
     true,
     [](auto& s) { return s.pieces.empty(); }},
    {"kick and snare 0", {}, "Kick & Snare: 0", false, nullptr},
    {"kick and snare negative", {}, "Kick & Snare: -2", false, nullptr},
    {"capitals and OFF",
     {},
     "KICK & SNARE: OFF",
     true,
     [](auto& s) { return s.choice(P::kickSnare) == PieceChoice::off(); }},
    {"fills, one number",
     {},
     "Fills: 50",
     true,
     [](auto& s) { return s.fillAmount == 50 && s.fillComplexity == 40; }},
    {"fills, a word between",
     {},
     "Fills: 50 / lots / 20",
     true,
     [](auto& s) { return s.fillAmount == 50 && s.fillComplexity == 20; }},
    {"fills, a word alone", {}, "Fills: lots", false, nullptr},
    {"swing alone is 8ths",
     {"Swing: 10 16ths"},
     "Swing: 20",
     true,
     [](auto& s) { return s.swing == 20 && !s.swingSixteenths; }},
    {"swing 16ths", {}, "Swing: 20 16ths", true, [](auto& s) { return s.swingSixteenths; }},
    {"swing 16", {}, "Swing: 20 16", true, [](auto& s) { return s.swingSixteenths; }},
    {"swing clamped", {}, "Swing: 90 16ths", true, [](auto& s) { return s.swing == 60; }},
    {"seed with two numbers", {}, "Seed: 5 6", false, nullptr},
    {"negative seed", {}, "Seed: -1", false, nullptr},
    {"largest seed", {}, "Seed: 4294967295", true, [](auto& s) { return s.seed == 4294967295u; }},
    {"seed too large", {}, "Seed: 4294967296", false, nullptr},
    {"generator is not clamped",
     {},
     "Generator: 7",
     true,
     [](auto& s) { return s.generator == 7; }},
    {"time in capitals",
     {},
     "Time: Half",
     true,
     [](auto& s) { return s.time == DrummerTime::half; }},
    {"time with two words", {}, "Time: half time", false, nullptr},
    {"sidestick as one word",
     {},
     "Snare: sidestick",
     true,
     [](auto& s) { return s.snare == SnareSound::sideStick; }},
    {"Side Stick",
     {},
     "Snare: Side Stick",
     true,
     [](auto& s) { return s.snare == SnareSound::sideStick; }},
    {"unknown snare", {}, "Snare: brush", false, nullptr},
    {"lead", {}, "Lead: toms", true, [](auto& s) { return s.lead == HandLead::toms; }},
    {"hi-hat position",
     {},
     "Hi-Hat Position: wide open",
     true,
     [](auto& s) { return s.hiHat == HiHatPosition::wideOpen; }},
    {"cymbals sound",
     {},
     "Cymbals Sound: RIDE BELL",
     true,
     [](auto& s) { return s.cymbalSound == CymbalSound::rideBell; }},
    {"tambourine 7",
     {},
     "Percussion Sound: Tambourine 7",
     true,
     [](auto& s) { return s.percussion == Percussion::tambourine(3); }},
    {"tambourine alone", {}, "Percussion Sound: Tambourine", false, nullptr},
    {"unknown percussion", {}, "Percussion Sound: Bongos 2", false, nullptr},
    {"no percussion",
     {"Percussion Sound: Claps 1"},
     "Percussion Sound: None",
     true,
     [](auto& s) { return s.percussion == Percussion::none(); }},
    {"tempo rounds", {}, "Tempo: 120.6", true, [](auto& s) { return s.tempo == MeterBPM(121); }},
    {"tempo at most 999",
     {},
     "Tempo: 5000",
     true,
     [](auto& s) { return s.tempo == MeterBPM(999); }},
    {"tempo 0", {}, "Tempo: 0", false, nullptr},
    {"negative tempo", {}, "Tempo: -90", false, nullptr},
    {"tempo not finite", {}, "Tempo: 1e999", false, nullptr},
    {"tempo a word", {}, "Tempo: fast", false, nullptr},
    {"empty placed fills clear",
     {"Fills At: 1-2"},
     "Fills At:",
     true,
     [](auto& s) { return s.placedFills.empty(); }},
    {"a bad span keeps the fills",
     {"Fills At: 1-2"},
     "Fills At: 4-5, x-6",
     false,
     [](auto& s) {
         // The valid span 4-5 is dropped along with the bad one: the line counts as a whole or not
         // at all, so the earlier 1-2 stays.
         return s.placedFills == std::vector<FillSpan>{{QuarterNotes(1), QuarterNotes(2)}};
     }},
    {"placed fills are normalised",
     {},
     "Fills At: 8-9, 4-6, 5-8",
     true,
     [](auto& s) {
         // Spans are sorted and joined when they overlap or touch: 4-6 and 5-8 make 4-8, which
         // meets 8-9 and becomes 4-9.
         return s.placedFills == std::vector<FillSpan>{{QuarterNotes(4), QuarterNotes(9)}};
     }},
    {"busy skips unknown pieces",
     {"Busy: Toms 20"},
     "Busy: Kick & Snare 60, Bongos 5",
     true,
     [](auto& s) {
         // The unknown name is skipped without refusing the line. The earlier Toms entry is gone
         // too, because an accepted line replaces the whole list.
         return s.busy == std::map<P, std::int64_t>{{P::kickSnare, 60}};
     }},
    {"busy without a number", {}, "Busy: Kick & Snare", false, nullptr},
    {"busy clamped", {}, "Busy: toms 140", true, [](auto& s) { return s.busy.at(P::toms) == 100; }},
    {"a lock twice", {}, "Locks: swing, swing", false, nullptr},
    {"not a lock", {}, "Locks: tempo", false, nullptr},
    {"no locks", {}, "Locks:", false, nullptr},
    {"lock in capitals",
     {},
     "Locks: FILL AMOUNT",
     true,
     [](auto& s) { return s.locks == std::set<DrummerLock>{DrummerLock::fillAmount}; }},
    {"manual row before Manual", {}, "Manual Kick: x---", false, nullptr},
    {"manual row stored as given",
     {"Manual: 2 bars"},
     "Manual Kick: x---",
     true,
     [](auto& s) { return s.manual->bars == 2 && s.manual->kick == steps("x---"); }},
    {"o is no manual step", {"Manual: 1"}, "Manual Kick: xo--", false, nullptr},
    {"groups separated by a blank",
     {"Manual: 1"},
     "Manual Snare: X--- x---",
     true,
     [](auto& s) { return s.manual->snare == steps("x---x---") && !s.manual->snareMuted; }},
    {"muted piece row",
     {"Manual: 1"},
     "manual floor tom: !!x-",
     true,
     [](auto& s) {
         // Repeated "!" signs mute once and do not count as steps, leaving two steps from "!!x-".
         return s.manual->others.at(ManualPiece::floorTom) == steps("x-") &&
                s.manual->othersMuted.contains(ManualPiece::floorTom);
     }},
    {"a later Manual changes only the bars",
     {"Manual: 1", "Manual Kick: x"},
     "Manual: 9",
     true,
     [](auto& s) { return s.manual->bars == 4 && s.manual->kick == steps("x"); }},
    {"follow needs a UUID", {}, "Follow: take-one bars all", false, nullptr},
    {"a reversed range follows every bar",
     {},
     followReversed.c_str(),
     true,
     [](auto& s) { return s.follow && !s.follow->bars; }},
    {"follow range",
     {},
     followRanged.c_str(),
     true,
     [](auto& s) {
         // Bar numbers are stored as typed, without the shift by one that pattern numbers get.
         return s.follow->bars == DrummerFollow::Bars{2, 5};
     }},
    {"follow steps before Follow", {}, "Follow Kick: 1 2", false, nullptr},
    {"follow kick skips words and negatives",
     {followLine.c_str()},
     "Follow Kick: 0 4 -8 x 12",
     true,
     [](auto& s) {
         // Unusable entries, here -8 and x, are passed over and the rest keep their order, unlike
         // Fills At, where one bad span refuses the line.
         return s.follow->kick == std::vector<std::int64_t>{0, 4, 12};
     }},
    {"a later Follow keeps the steps",
     {followLine.c_str(), "Follow Snare: 4", "Follow Steps: Triplets"},
     "Follow: 00000000-0000-0000-0000-000000000001",
     true,
     [](auto& s) {
         // A second Follow line swaps the take but leaves the snare steps and the triplet setting
         // from the lines before it.
         return s.follow->snare == std::vector<std::int64_t>{4} && s.follow->stepsPerBeat == 3 &&
                s.follow->take.text() == "00000000-0000-0000-0000-000000000001";
     }},
    {"no colon", {}, "Complexity 40", false, nullptr},
    {"two blanks in the key", {}, "Ghost  Notes: 3", false, nullptr},
    {"unknown key", {}, "Cowbell: more", false, nullptr},
    {"the Drummer line is the reader's", {}, "Drummer: Rock", false, nullptr},
    {"first word", {}, "  complexity :  40 %", true, [](auto& s) { return s.complexity == 40; }},
    {"a percent sign", {}, "Complexity: 40%", false, nullptr},
    {"clamped on the way in", {}, "Feel: -99", true, [](auto& s) { return s.feel == -50; }},
    {"dynamics", {}, "Dynamics: 250", true, [](auto& s) { return s.dynamics == 200; }},
    {"carriage return", {}, "Humanize: 15\r", true, [](auto& s) { return s.humanize == 15; }},
};

TEST(DrummerLines, ApplyLine) {
    for (const auto& c : lineCases) {
        auto s = readerDefaults(DrummerStyle::rock);
        // An assertion rather than an expectation: if the preparation fails, the case means
        // nothing, and the test stops there without running the remaining rows.
        for (const char* line : c.before)
            ASSERT_TRUE(s.applyLine(line)) << c.what << ": " << line;
        // Copied after the preparatory lines, so a refused line is measured against their effect
        // and not against the bare defaults.
        const auto before = s;
        EXPECT_EQ(s.applyLine(c.line), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(s, before) << c.what;
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(s)) << c.what;
        }
    }
}

}  // namespace
}  // namespace cadrillo
