/*
 * Pins the rules of the drummer's settings: how styles and options are named and read back, what a
 * new settings value holds, and how out-of-range values are brought into range. Text tests run in
 * both directions where a value is written and read, then add looser spellings that are accepted
 * and malformed ones that are refused. The settings tests cover style changes, per-piece choices,
 * clamping and the cleaning of placed fills. The last ones decide whether a region ends with a
 * fill and how a follow stores its step resolution.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/drums/DrummerSettings.h"

namespace cadrillo {
namespace {

using S = DrummerStyle;

TEST(DrummerStyle, TableOfStyles) {
    struct Row {
        S style;
        const char* raw;
        const char* name;
        const char* group;
        bool swings;
    };
    // The row order is part of the check, because the loop compares the rows with
    // DrummerStyles::all position by position.
    const Row rows[] = {
        {S::rock, "rock", "Rock", "Rock & Indie", false},
        {S::indie, "indie", "Indie", "Rock & Indie", false},
        {S::pop, "pop", "Pop", "Pop & Dance", false},
        {S::dance, "dance", "Dance", "Pop & Dance", false},
        {S::funk, "funk", "Funk", "Funk, R&B & Hip-Hop", false},
        {S::rnb, "rnb", "R&B", "Funk, R&B & Hip-Hop", false},
        {S::hipHop, "hipHop", "Hip-Hop", "Funk, R&B & Hip-Hop", false},
        {S::jazz, "jazz", "Jazz", "Jazz, Brushes & Lo-fi", true},
        {S::brushes, "brushes", "Brushes", "Jazz, Brushes & Lo-fi", true},
        {S::lofi, "lofi", "Lo-fi", "Jazz, Brushes & Lo-fi", true},
        {S::punk, "punk", "Punk", "Punk, Heavy & Math", false},
        {S::heavy, "heavy", "Heavy", "Punk, Heavy & Math", false},
        {S::mathRock, "mathRock", "Math Rock", "Punk, Heavy & Math", false},
    };
    // This must stop the test on a mismatch, since the loop uses the row index to read the style
    // list.
    ASSERT_EQ(DrummerStyles::all.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(DrummerStyles::all[i], r.style);
        EXPECT_EQ(enumName(r.style), r.raw);
        EXPECT_EQ(drummerStyleFromRawValue(r.raw), r.style);
        EXPECT_EQ(displayName(r.style), r.name);
        EXPECT_EQ(group(r.style), r.group);
        EXPECT_EQ(swings(r.style), r.swings);
        // Brushes alone brings its own kit. Jazz gives none, although a jazz kit exists.
        EXPECT_EQ(kit(r.style),
                  r.style == S::brushes ? std::optional(InstrumentPreset::brushKit) : std::nullopt);
    }
    // The session's raw values are exact.
    EXPECT_EQ(drummerStyleFromRawValue("HipHop"), std::nullopt);
    // "Rock" is the display name and is refused, because this lookup is case-sensitive and takes
    // raw values. The tolerant lookup is drummerStyleNamed.
    EXPECT_EQ(drummerStyleFromRawValue("Rock"), std::nullopt);
}

TEST(DrummerStyle, NamedByDisplayNameOrRawValueIgnoringCase) {
    struct Case {
        const char* text;
        std::optional<S> style;
    };
    // Surrounding blanks and tabs are dropped and case is ignored, then the whole text must equal
    // a display name or a raw value. "math rock" matches the first and "mathrock" the second,
    // while "rock and roll" fails although it begins with a style name.
    const Case cases[] = {
        {"math rock", S::mathRock},
        {"  Math Rock\t", S::mathRock},
        {"mathrock", S::mathRock},
        {"HIP-HOP", S::hipHop},
        {" hiphop ", S::hipHop},
        {"R&B", S::rnb},
        {"rnb", S::rnb},
        {"Lo-Fi", S::lofi},
        {"Polka", std::nullopt},
        {"", std::nullopt},
        {"rock and roll", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drummerStyleNamed(c.text), c.style) << c.text;
}

TEST(DrummerStyle, SuggestedKit) {
    using P = InstrumentPreset;
    struct Case {
        S from, to;
        P current;
        // No value means that the current kit stays.
        std::optional<P> kit;
    };
    // Entering brushes suggests the brush kit unless it is already loaded. Leaving brushes
    // suggests the standard kit just when the brush kit is still loaded, so a jazz kit chosen
    // meanwhile is kept. Going from jazz to rock leaves a brush kit alone, because the style being
    // left did not bring it.
    const Case cases[] = {
        {S::jazz, S::brushes, P::standardKit, P::brushKit},
        {S::rock, S::brushes, P::brushKit, std::nullopt},
        {S::brushes, S::rock, P::brushKit, P::standardKit},
        {S::jazz, S::rock, P::brushKit, std::nullopt},
        {S::brushes, S::jazz, P::jazzKit, std::nullopt},
        {S::rock, S::pop, P::powerKit, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestedKit(c.from, c.to, c.current), c.kit)
            << enumName(c.from) << " to " << enumName(c.to);
}

TEST(DrummerOptions, NamesAndRawValues) {
    // The trailing underscore keeps the enumerator clear of the C++ keyword and must not reach the
    // raw name.
    EXPECT_EQ(enumName(DrummerTime::double_), "double");
    EXPECT_EQ(enumName(DrummerTime::auto_), "auto");
    EXPECT_EQ(displayName(DrummerTime::double_), "Double");
    EXPECT_EQ(enumFromName<SnareSound>("sideStick"), SnareSound::sideStick);
    EXPECT_EQ(displayName(SnareSound::sideStick), "Side Stick");
    EXPECT_EQ(displayName(HiHatPosition::halfClosed), "Half Closed");
    EXPECT_EQ(enumName(HiHatPosition::wideOpen), "wideOpen");
    EXPECT_EQ(displayName(CymbalSound::rideCrashed), "Ride Crashed");
    EXPECT_EQ(displayName(CymbalSound::crash2), "Crash 2");
    EXPECT_EQ(displayName(HandLead::hiHat), "Hi-Hat");
    EXPECT_EQ(piece(HandLead::cymbals), DrummerPiece::cymbals);
    EXPECT_EQ(piece(HandLead::toms), DrummerPiece::toms);
    EXPECT_EQ(displayName(DrummerPiece::kickSnare), "Kick & Snare");
    EXPECT_EQ(enumName(DrummerLock::fillComplexity), "fillComplexity");
    EXPECT_EQ(displayName(ManualPiece::floorTom), "Floor Tom");
    // voice() gives the single voice a manual piece plays, whereas voices() below lists the whole
    // family that belongs to it.
    EXPECT_EQ(voice(ManualPiece::hiHat), DrumVoice::closedHat);
    // The begin and end iterators come from two separate calls, so voices() must return a view of
    // the same fixed storage each time. The order of the voices is compared too.
    EXPECT_EQ(
        std::vector(voices(ManualPiece::crash).begin(), voices(ManualPiece::crash).end()),
        (std::vector{DrumVoice::crash, DrumVoice::crash2, DrumVoice::china, DrumVoice::splash}));
    EXPECT_EQ(std::vector(voices(ManualPiece::ride).begin(), voices(ManualPiece::ride).end()),
              (std::vector{DrumVoice::ride, DrumVoice::rideBell, DrumVoice::rideCrash}));
    EXPECT_EQ(
        std::vector(voices(ManualPiece::floorTom).begin(), voices(ManualPiece::floorTom).end()),
        (std::vector{DrumVoice::floorTom, DrumVoice::lowTom}));
}

TEST(PieceChoice, Texts) {
    struct Case {
        PieceChoice choice;
        const char* text;
    };
    // Indexes count from 0 and texts from 1, so pattern(0) is written "1" and pattern(4) is
    // written "5". Each text must read back to the same choice.
    const Case written[] = {{PieceChoice::pattern(0), "1"},
                            {PieceChoice::pattern(4), "5"},
                            {PieceChoice::auto_(), "auto"},
                            {PieceChoice::off(), "off"}};
    for (const auto& c : written) {
        EXPECT_EQ(c.choice.text(), c.text);
        EXPECT_EQ(PieceChoice::fromText(c.text), c.choice) << c.text;
    }
    struct Read {
        const char* text;
        std::optional<PieceChoice> choice;
    };
    // Reading is looser than writing: case is ignored and a plus sign is allowed, so "+3" gives
    // index 3 - 1 = 2. "0" and "-2" are refused instead of being moved to the first pattern.
    const Read read[] = {{"OFF", PieceChoice::off()},
                         {"Auto", PieceChoice::auto_()},
                         {"+3", PieceChoice::pattern(2)},
                         {"0", std::nullopt},
                         {"-2", std::nullopt},
                         {"two", std::nullopt},
                         {"", std::nullopt}};
    for (const auto& c : read)
        EXPECT_EQ(PieceChoice::fromText(c.text), c.choice) << c.text;
    EXPECT_EQ(PieceChoice(), PieceChoice::auto_());
    EXPECT_NE(PieceChoice::pattern(1), PieceChoice::pattern(2));
    EXPECT_EQ(PieceChoice::pattern(3).patternIndex(), 3);
    // Off has no index, so callers must handle the empty result before using it as a position.
    EXPECT_EQ(PieceChoice::off().patternIndex(), std::nullopt);
}

TEST(Percussion, Texts) {
    struct Case {
        Percussion percussion;
        const char* text;
    };
    const Case written[] = {{Percussion::tambourine(2), "Tambourine 2"},
                            {Percussion::shaker(1), "Shaker 1"},
                            {Percussion::claps(3), "Claps 3"},
                            {Percussion::none(), "None"}};
    for (const auto& c : written) {
        EXPECT_EQ(c.percussion.text(), c.text);
        EXPECT_EQ(Percussion::fromText(c.text), c.percussion) << c.text;
    }
    struct Read {
        const char* text;
        std::optional<Percussion> percussion;
    };
    // An amount out of range is pulled into 1 to 3, so 7 becomes 3 and 0 becomes 1, and extra
    // blanks between the words do no harm. A missing, non-numeric or second number refuses the
    // text, as does any number after "None".
    const Read read[] = {
        {"tambourine 7", Percussion::tambourine(3)},
        {"SHAKER  0", Percussion::shaker(1)},
        {"none", Percussion::none()},
        {"Tambourine", std::nullopt},
        {"Cowbell 2", std::nullopt},
        {"None 2", std::nullopt},
        {"Claps two", std::nullopt},
        {"Claps 2 3", std::nullopt},
    };
    for (const auto& c : read)
        EXPECT_EQ(Percussion::fromText(c.text), c.percussion) << c.text;
    EXPECT_EQ(Percussion::shaker(2).amount(), 2);
    // None carries no amount at all, which differs from an amount of 0.
    EXPECT_EQ(Percussion::none().amount(), std::nullopt);
    EXPECT_NE(Percussion::shaker(2), Percussion::tambourine(2));
}

TEST(DrummerSettings, DefaultsAndStyle) {
    DrummerSettings s(S::brushes, 7);
    EXPECT_EQ(s.generator, 3);
    EXPECT_EQ(s.complexity, 40);
    EXPECT_EQ(s.loudness, 80);
    EXPECT_EQ(s.fillAmount, 30);
    EXPECT_EQ(s.fillComplexity, 40);
    EXPECT_EQ(s.ghostNotes, 30);
    EXPECT_EQ(s.dynamics, 100);
    EXPECT_EQ(s.time, DrummerTime::normal);
    EXPECT_EQ(s.snare, SnareSound::center);
    EXPECT_EQ(s.percussion, Percussion::none());
    // The constructor leaves the lead on the hi-hat even for brushes. The lead that suits a style
    // is set by setStyle.
    EXPECT_EQ(s.lead, HandLead::hiHat);
    // The style is already brushes, yet the lead moves to the cymbals. setStyle must therefore not
    // return early when the style is unchanged.
    s.setStyle(S::brushes);
    EXPECT_EQ(s.lead, HandLead::cymbals);
    // A stored style name belongs to the previous style, so choosing a new one has to clear it.
    s.styleName = "Polka";
    s.setStyle(S::rock);
    EXPECT_EQ(s.lead, HandLead::hiHat);
    EXPECT_EQ(s.styleName, std::nullopt);
    s.setStyle(S::jazz);
    EXPECT_EQ(s.lead, HandLead::cymbals);
}

TEST(DrummerSettings, ChoiceAndBusyness) {
    DrummerSettings a(S::rock, 1), b(S::rock, 1);
    // A stored automatic choice reads the same as a missing entry, but the maps differ and so the
    // two settings are unequal. Code that compares settings must not expect them to match.
    b.pieces[DrummerPiece::toms] = PieceChoice::auto_();
    EXPECT_EQ(a.choice(DrummerPiece::toms), PieceChoice::auto_());
    EXPECT_EQ(b.choice(DrummerPiece::toms), PieceChoice::auto_());
    EXPECT_NE(a, b);

    a.busy[DrummerPiece::cymbals] = 70;
    EXPECT_EQ(a.busyness(DrummerPiece::cymbals), 70);
    EXPECT_EQ(a.busyness(DrummerPiece::toms), std::nullopt);
    // Generators 1 and 2 report no busyness even though the map still holds an entry for the
    // cymbals.
    for (std::int64_t g : {1, 2}) {
        a.generator = g;
        EXPECT_EQ(a.busyness(DrummerPiece::cymbals), std::nullopt) << g;
    }
}

// Values start beyond one end of their range, and the later lines try the other end for the
// percussion amount and the manual bars.
TEST(DrummerSettings, Clamped) {
    DrummerSettings s(S::funk, 9);
    s.complexity = 120;
    s.loudness = -3;
    s.fillAmount = 101;
    s.fillComplexity = -1;
    s.ghostNotes = 500;
    s.humanize = -40;
    s.swing = 75;
    s.feel = -80;
    s.dynamics = 250;
    s.percussion = Percussion::shaker(0);
    s.pieces = {{DrummerPiece::kickSnare, PieceChoice::pattern(-2)},
                {DrummerPiece::toms, PieceChoice::pattern(40)},
                {DrummerPiece::hiHat, PieceChoice::off()}};
    s.manual = ManualPattern();
    s.manual->bars = 0;
    s.busy = {{DrummerPiece::toms, 140}, {DrummerPiece::hiHat, -1}};
    s.generator = -4;
    s.tempo = MeterBPM(5000);

    // clamped() returns a corrected copy, and s keeps its raw values for the checks further down.
    const auto c = s.clamped();
    EXPECT_EQ(c.complexity, 100);
    EXPECT_EQ(c.loudness, 0);
    EXPECT_EQ(c.fillAmount, 100);
    EXPECT_EQ(c.fillComplexity, 0);
    EXPECT_EQ(c.ghostNotes, 100);
    EXPECT_EQ(c.humanize, 0);
    // Swing stops at 60, not at 100 like the percentages above: 75 becomes 60. Feel is signed and
    // stops at -50 on the low side, and dynamics may go up to 200.
    EXPECT_EQ(c.swing, 60);
    EXPECT_EQ(c.feel, -50);
    EXPECT_EQ(c.dynamics, 200);
    EXPECT_EQ(c.percussion, Percussion::shaker(1));
    EXPECT_EQ(c.pieces.at(DrummerPiece::kickSnare), PieceChoice::pattern(0));
    // A pattern index is raised to 0 but has no upper limit here, so 40 survives. An index past
    // the last pattern is handled later, when Drummer::patternIndex picks one.
    EXPECT_EQ(c.pieces.at(DrummerPiece::toms), PieceChoice::pattern(40));
    EXPECT_EQ(c.pieces.at(DrummerPiece::hiHat), PieceChoice::off());
    EXPECT_EQ(c.manual->bars, 1);
    EXPECT_EQ(c.busy.at(DrummerPiece::toms), 100);
    EXPECT_EQ(c.busy.at(DrummerPiece::hiHat), 0);
    // Seed, generator and tempo are not the clamp's.
    EXPECT_EQ(c.generator, -4);
    // An extreme tempo passes through unchanged, so code that uses it cannot rely on clamped() to
    // limit it.
    EXPECT_EQ(c.tempo, MeterBPM(5000));
    EXPECT_EQ(c.seed, 9u);

    // With the bars of 0 tested above, this gives both ends of the ranges: the percussion amount
    // runs from 1 to 3 and the manual pattern from 1 to 4 bars.
    s.percussion = Percussion::claps(9);
    s.manual->bars = 6;
    EXPECT_EQ(s.clamped().percussion, Percussion::claps(3));
    EXPECT_EQ(s.clamped().manual->bars, 4);
    // None has no amount to raise, so clamping must not turn it into a percussion with amount 1.
    s.percussion = Percussion::none();
    EXPECT_EQ(s.clamped().percussion, Percussion::none());
}

// Placed fills are cleaned to a sorted list of separate spans: unusable ones are dropped, and
// those that overlap or touch are joined.
TEST(DrummerSettings, NormalisedFills) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using F = std::vector<FillSpan>;
    struct Case {
        const char* what;
        F in, out;
    };
    // In the first case 4 to 6, 5 to 8 and 8 to 9 join into 4 to 9. The span from 0 to 0.2 is
    // dropped as too short, while one of length 0.25 stays. A span starting at -1 is dropped
    // whole, not trimmed to start at 0. When spans join, the later end must win: 2 to 3 inside 0
    // to 8 must not shorten it to 3. A NaN position has to go before sorting because it has no
    // place in an order.
    const Case cases[] = {
        {"overlapping and touching spans merge",
         {{QuarterNotes(4), QuarterNotes(6)},
          {QuarterNotes(0), QuarterNotes(0.2)},
          {QuarterNotes(5), QuarterNotes(8)},
          {QuarterNotes(8), QuarterNotes(9)},
          {QuarterNotes(-1), QuarterNotes(2)},
          {QuarterNotes(10), QuarterNotes(10.25)}},
         {{QuarterNotes(4), QuarterNotes(9)}, {QuarterNotes(10), QuarterNotes(10.25)}}},
        {"not-a-number and infinite positions are dropped",
         {{QuarterNotes(nan), QuarterNotes(2)},
          {QuarterNotes(1), QuarterNotes(nan)},
          {QuarterNotes(0), QuarterNotes(inf)},
          {QuarterNotes(-inf), QuarterNotes(2)},
          {QuarterNotes(3), QuarterNotes(4)}},
         {{QuarterNotes(3), QuarterNotes(4)}}},
        {"the latest end is 100000",
         {{QuarterNotes(99999), QuarterNotes(100000)},
          {QuarterNotes(99999.5), QuarterNotes(100001)}},
         {{QuarterNotes(99999), QuarterNotes(100000)}}},
        {"a span inside another",
         {{QuarterNotes(0), QuarterNotes(8)}, {QuarterNotes(2), QuarterNotes(3)}},
         {{QuarterNotes(0), QuarterNotes(8)}}},
        {"equal starts sort by end",
         {{QuarterNotes(2), QuarterNotes(5)},
          {QuarterNotes(2), QuarterNotes(3)},
          {QuarterNotes(6), QuarterNotes(7)}},
         {{QuarterNotes(2), QuarterNotes(5)}, {QuarterNotes(6), QuarterNotes(7)}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrummerSettings::normalisedFills(c.in), c.out) << c.what;

    // Two hundred spans of length 1 with gaps of 1, so none join, entered from last to first.
    F many;
    for (int i = 199; i >= 0; --i)
        many.push_back({QuarterNotes(i * 2.0), QuarterNotes(i * 2.0 + 1)});
    auto kept = DrummerSettings::normalisedFills(many);
    // At most 128 spans remain, and they are the earliest in time, not the first entered. The last
    // one kept is number 127, which runs from 254 to 255. The assertion stops the test before
    // front() and back() could touch an empty list.
    ASSERT_EQ(kept.size(), 128u);
    EXPECT_EQ(kept.front(), (FillSpan{QuarterNotes(0), QuarterNotes(1)}));
    EXPECT_EQ(kept.back(), (FillSpan{QuarterNotes(254), QuarterNotes(255)}));
}

TEST(DrummerSettings, EndsWithFill) {
    DrummerSettings s(S::rock, 1);
    const TimeSignature fourFour{4, 4};
    // Four bars of 4/4 last 16 quarter notes, so a span reaching 16 counts and one ending at 15.5
    // does not. In 3/4 the same four bars end at 12.
    s.placedFills = {{QuarterNotes(14), QuarterNotes(16)}};
    EXPECT_TRUE(s.endsWithFill(4, fourFour));
    s.placedFills = {{QuarterNotes(14), QuarterNotes(15.5)}};
    EXPECT_FALSE(s.endsWithFill(4, fourFour));
    s.placedFills = {{QuarterNotes(10), QuarterNotes(12)}};
    EXPECT_TRUE(s.endsWithFill(4, TimeSignature{3, 4}));
    s.generator = 2;  // placed spans ignored: the fill amount decides
    EXPECT_TRUE(s.endsWithFill(4, fourFour));
    s.fillAmount = 0;
    EXPECT_FALSE(s.endsWithFill(4, fourFour));
    // A region of zero bars has no end to fill, whatever the fill amount.
    s.fillAmount = 1;
    EXPECT_FALSE(s.endsWithFill(0, fourFour));
    s.generator = 3;
    // With no placed spans, generator 3 also falls back to the fill amount, and 1 is enough.
    s.placedFills.clear();
    EXPECT_TRUE(s.endsWithFill(1, fourFour));
    // A meter with unit 0 gives no bar length, so the answer is false even with a span placed from
    // 0 to 4.
    s.placedFills = {{QuarterNotes(0), QuarterNotes(4)}};
    EXPECT_FALSE(s.endsWithFill(1, TimeSignature{4, 0}));
}

TEST(DrummerFollow, StepsPerBeatIsThreeOrFour) {
    const UUID take = stableUUID("take");
    // Just 3 is kept, for triplets. Other values, including 0, are stored as 4, so a follow built
    // this way has no zero to divide by.
    for (auto [given, stored] : {std::pair{3, 3}, {4, 4}, {2, 4}, {8, 4}, {0, 4}})
        EXPECT_EQ(DrummerFollow(take, std::nullopt, {}, {}, given).stepsPerBeat, stored) << given;
    DrummerFollow a(take, DrummerFollow::Bars{1, 8}, {0, 6}, {4}, 4);
    DrummerFollow b = a;
    EXPECT_EQ(a, b);
    // Following the whole take and following a range of its bars are different settings, so bars
    // takes part in equality.
    b.bars.reset();
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace cadrillo
