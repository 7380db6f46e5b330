/*
 * Checks the built-in presets and what applying one does to a settings value. Lookups go through
 * preset(), which finds a row by style and name, and busySettings() supplies a start whose values
 * differ from what the presets write. A kept field and an overwritten one can therefore be told
 * apart after apply(). The last two tests cover the locks, which hold fields against a preset, and
 * the clamping of the result.
 */
#include <gtest/gtest.h>

#include "core/drums/DrummerPreset.h"

namespace cadrillo {
namespace {

using P = DrummerPiece;
using S = DrummerStyle;

// The reference is used after the loop has ended, so presets() must hand out rows from lasting
// storage and not from a container built for the call.
const DrummerPreset& preset(S style, std::string_view name) {
    for (const auto& p : DrummerPresets::presets(style))
        if (p.name == name) return p;
    // Throwing makes a misspelt name fail the calling test, since there is no row to return a
    // reference to.
    throw std::runtime_error("no preset " + std::string(name));
}

TEST(DrummerPresets, CountsAndSums) {
    std::size_t count = 0;
    // Column totals stand in for repeating every row: one mistyped number shifts a sum, though two
    // errors that cancel would pass. Whoever edits a row must update the matching total.
    std::int64_t complexity = 0, intensity = 0, ghosts = 0, swing = 0, fills = 0;
    for (auto style : DrummerStyles::all) {
        auto list = DrummerPresets::presets(style);
        const bool five = style == S::rock || style == S::indie || style == S::pop;
        EXPECT_EQ(list.size(), five ? 5u : 4u) << enumName(style);
        for (const auto& p : list) {
            EXPECT_EQ(p.style, style);
            EXPECT_EQ(p.dynamics, 100);
            complexity += p.complexity;
            intensity += p.intensity;
            ghosts += p.ghosts;
            swing += p.swing;
            // Both fill numbers go into one total, so swapping them within a row is not noticed
            // here.
            fills += p.fills.amount + p.fills.complexity;
        }
        count += list.size();
    }
    // Three styles with 5 presets and ten with 4 give 15 + 40 = 55.
    EXPECT_EQ(count, 55u);
    EXPECT_EQ(complexity, 2585);
    EXPECT_EQ(intensity, 3580);
    EXPECT_EQ(ghosts, 1505);
    EXPECT_EQ(swing, 131);
    EXPECT_EQ(fills, 3995);

    // Counts and sums ignore order, so the first and last names pin the order of the rows.
    auto rock = DrummerPresets::presets(S::rock);
    EXPECT_EQ(rock.front().name, "Back Porch");
    EXPECT_EQ(rock.back().name, "Four Floors");
    EXPECT_EQ(DrummerPresets::presets(S::mathRock).back().name, "Mile Marker");
}

TEST(DrummerPresets, RowsAsGiven) {
    const auto& wah = preset(S::funk, "Wah Pedal");
    EXPECT_EQ(wah.complexity, 75);
    // Pattern indexes count from 0, so pattern(4) is the one written as "5" in text.
    EXPECT_EQ(wah.hand, PieceChoice::pattern(4));
    EXPECT_EQ(wah.swing, 16);
    EXPECT_TRUE(wah.sixteenths);
    EXPECT_EQ(wah.ghosts, 70);
    const auto& jangle = preset(S::indie, "Jangle");
    EXPECT_EQ(jangle.percussion, Percussion::tambourine(2));
    const auto& velvet = preset(S::rnb, "Velvet");
    EXPECT_EQ(velvet.snare, SnareSound::sideStick);
    const auto& blast = preset(S::punk, "Basement Blast");
    EXPECT_EQ(blast.cymbal, CymbalSound::crash1);
    EXPECT_EQ(blast.lead, HandLead::cymbals);
    EXPECT_EQ(blast.intensity, 100);
    const auto& lazy = preset(S::lofi, "Lazy Sunday");
    EXPECT_EQ(lazy.hiHat, HiHatPosition::halfClosed);
    // Equality is by name and style only.
    DrummerPreset copy = wah;
    // The copy has complexity 1 against 75 and still compares equal, so == on presets cannot show
    // that their numbers agree. Tests must compare the fields one by one.
    copy.complexity = 1;
    EXPECT_EQ(copy, wah);
    copy.style = S::rnb;
    EXPECT_NE(copy, wah);
}

// Fill amount 90 and fill complexity 91 differ so that a swap would show, and dynamics 150 differs
// from the 100 that presets carry. The busy value and the placed fill are already within range, so
// clamping leaves them alone.
DrummerSettings busySettings() {
    DrummerSettings s(S::rock, 77);
    s.styleName = "Polka";
    s.generator = 2;
    s.feel = 12;
    s.humanize = 33;
    s.time = DrummerTime::half;
    s.dynamics = 150;
    s.tempo = MeterBPM(101);
    s.busy = {{P::toms, 10}};
    s.placedFills = {{QuarterNotes(3), QuarterNotes(4)}};
    s.manual = ManualPattern();
    s.follow = DrummerFollow(stableUUID("take"), std::nullopt, {0}, {4}, 4);
    s.swing = 33;
    s.swingSixteenths = false;
    s.fillAmount = 90;
    s.fillComplexity = 91;
    return s;
}

TEST(DrummerPreset, ApplyTable) {
    struct Case {
        S style;
        const char* name;
        // The piece choices are replaced, not merged. Disco Ball starts with toms off and ends
        // with just kick and snare and hi-hat set, so the toms go back to automatic.
        std::map<P, PieceChoice> startPieces;
        std::map<P, PieceChoice> pieces;
    };
    const Case cases[] = {
        {S::mathRock,
         "Mile Marker",
         {{P::hiHat, PieceChoice::off()}, {P::percussion, PieceChoice::pattern(2)}},
         {}},
        {S::dance,
         "Disco Ball",
         {{P::toms, PieceChoice::off()}},
         {{P::kickSnare, PieceChoice::pattern(3)}, {P::hiHat, PieceChoice::pattern(2)}}},
        {S::heavy, "Pit Opener", {}, {{P::kickSnare, PieceChoice::pattern(5)}}},
        {S::jazz, "Uptown Ride", {}, {{P::cymbals, PieceChoice::pattern(1)}}},
        {S::lofi,
         "Rainy Window",
         {{P::cymbals, PieceChoice::pattern(0)}},
         {{P::hiHat, PieceChoice::pattern(1)}}},
    };
    for (const auto& c : cases) {
        auto start = busySettings();
        start.pieces = c.startPieces;
        // Serves twice: it shows that apply() leaves its argument unchanged, and it is the
        // reference for the fields a preset must keep.
        const auto before = start;
        const auto& p = preset(c.style, c.name);
        const auto s = p.apply(start);
        EXPECT_EQ(start, before) << c.name;
        EXPECT_EQ(s.pieces, c.pieces) << c.name;
        EXPECT_EQ(s.style, c.style);
        // The start carries the style name "Polka", which must go once the preset sets a style of
        // its own.
        EXPECT_EQ(s.styleName, std::nullopt);
        EXPECT_EQ(s.complexity, p.complexity);
        // The preset's intensity becomes the loudness of the settings.
        EXPECT_EQ(s.loudness, p.intensity);
        EXPECT_EQ(s.lead, p.lead);
        EXPECT_EQ(s.hiHat, p.hiHat);
        EXPECT_EQ(s.cymbalSound, p.cymbal);
        EXPECT_EQ(s.ghostNotes, p.ghosts);
        EXPECT_EQ(s.percussion, p.percussion);
        EXPECT_EQ(s.snare, p.snare);
        EXPECT_EQ(s.dynamics, 100);
        EXPECT_EQ(s.fillAmount, p.fills.amount);
        EXPECT_EQ(s.fillComplexity, p.fills.complexity);
        EXPECT_EQ(s.swing, p.swing);
        // What a preset never touches.
        EXPECT_EQ(s.seed, before.seed);
        EXPECT_EQ(s.generator, before.generator);
        EXPECT_EQ(s.feel, before.feel);
        EXPECT_EQ(s.humanize, before.humanize);
        EXPECT_EQ(s.time, before.time);
        EXPECT_EQ(s.follow, before.follow);
        EXPECT_EQ(s.locks, before.locks);
        EXPECT_EQ(s.manual, before.manual);
        EXPECT_EQ(s.tempo, before.tempo);
        EXPECT_EQ(s.busy, before.busy);
        EXPECT_EQ(s.placedFills, before.placedFills);
    }
}

TEST(DrummerPreset, LocksKeepTheirSettings) {
    const auto& greasy = preset(S::funk, "Greasy Pocket");
    auto start = busySettings();
    // One swing lock holds both the amount and the sixteenths flag, while the fills still come
    // from the preset as 20 and 40.
    start.locks = {DrummerLock::swing};
    auto s = greasy.apply(start);
    EXPECT_EQ(s.swing, 33);
    EXPECT_FALSE(s.swingSixteenths);
    EXPECT_EQ(s.fillAmount, 20);
    EXPECT_EQ(s.fillComplexity, 40);

    // Fill amount and fill complexity have separate locks. Ghost notes and complexity stay
    // unlocked and still take the preset's 60 and 45.
    start.locks = {DrummerLock::swing, DrummerLock::fillAmount, DrummerLock::fillComplexity};
    s = greasy.apply(start);
    EXPECT_EQ(s.swing, 33);
    EXPECT_FALSE(s.swingSixteenths);
    EXPECT_EQ(s.fillAmount, 90);
    EXPECT_EQ(s.fillComplexity, 91);
    EXPECT_EQ(s.ghostNotes, 60);
    EXPECT_EQ(s.complexity, 45);

    // The same start without locks now gets 12 and sixteenths on, which proves that the locks held
    // the values above.
    start.locks.clear();
    s = greasy.apply(start);
    EXPECT_EQ(s.swing, 12);
    EXPECT_TRUE(s.swingSixteenths);
}

// The values out of range here are ones a preset doesn't set, so the clamp must cover the whole
// result. Spans 4 to 6 and 5 to 8 overlap and become 4 to 8, and busyness 300 becomes 100.
TEST(DrummerPreset, ResultIsClamped) {
    auto start = busySettings();
    start.placedFills = {{QuarterNotes(4), QuarterNotes(6)}, {QuarterNotes(5), QuarterNotes(8)}};
    start.busy = {{P::toms, 300}};
    const auto s = preset(S::rock, "Stomp").apply(start);
    EXPECT_EQ(s.placedFills, (std::vector<FillSpan>{{QuarterNotes(4), QuarterNotes(8)}}));
    EXPECT_EQ(s.busy.at(P::toms), 100);
}

}  // namespace
}  // namespace cadrillo
