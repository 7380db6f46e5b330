/*
 * Pins down the lookups that decide how an instrument is notated: its clef, octave shift, written
 * key and playable range. Names and presets are resolved through tables that answer nullopt when
 * they hold no entry, and the results feed small calculations such as the shift between sounding
 * and written pitch. The tests share no state and can run in any order. Several dereference a
 * lookup directly, so the ids and presets used there must stay in the tables.
 */
#include <gtest/gtest.h>

#include "core/score/InstrumentRange.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreInstrument.h"
#include "core/score/ScoreStaffSetup.h"

namespace cadrillo {
namespace {

TEST(ScoreClef, RawValuesAreExact) {
    EXPECT_EQ(enumFromName<ScoreClef>("bass guitar"), ScoreClef::bassGuitar);
    // Near misses in case or spacing must give nullopt instead of the closest clef, because the
    // match is exact.
    for (const char* text : {"Bass Guitar", "bassGuitar", "Treble", ""})
        EXPECT_EQ(enumFromName<ScoreClef>(text), std::nullopt) << text;
    EXPECT_EQ(enumFromName<StaffClef>("g8vb"), StaffClef::g8vb);
    EXPECT_EQ(enumFromName<StaffClef>("G"), std::nullopt);
    EXPECT_EQ(ScoreClefs::pitchedCases().size(), 6u);
    EXPECT_EQ(ScoreClefs::pitchedCases().back(), ScoreClef::alto);
}

TEST(ScoreClef, StavesShiftsLabelsAndSplit) {
    EXPECT_EQ(staffClefs(ScoreClef::grand).size(), 2u);
    EXPECT_EQ(staffClefs(ScoreClef::grand)[1], StaffClef::f);
    EXPECT_EQ(staffClefs(ScoreClef::guitar)[0], StaffClef::g8vb);
    EXPECT_EQ(octaveShift(ScoreClef::guitar), 12);
    EXPECT_EQ(octaveShift(ScoreClef::bassGuitar), 12);
    EXPECT_EQ(octaveShift(ScoreClef::bass), 0);
    EXPECT_EQ(label(ScoreClef::guitar), "Guitar (treble 8vb)");
    // The 58 fits middle C, 60, lowered by the 2 passed in. A clef with a single staff has nothing
    // to split and gives nullopt.
    EXPECT_EQ(splitPitch(ScoreClef::grand, 2), 58);
    EXPECT_EQ(splitPitch(ScoreClef::treble, 0), std::nullopt);
    // Steps count letter names, seven to an octave, from the C of octave 0: D3 is 3 * 7 + 1 = 22,
    // C4 is 28 and B4 is 34. The g8vb clef counts its line as written, so its octave does not
    // lower the 34.
    EXPECT_EQ(middleLineStep(StaffClef::f), 22);
    EXPECT_EQ(middleLineStep(StaffClef::c), 28);
    EXPECT_EQ(middleLineStep(StaffClef::g8vb), 34);
}

// One row of the suggestion table. A source of nullopt means that none is given, and the pitches
// may be empty or unsorted.
struct SuggestCase {
    InstrumentPreset preset;
    std::optional<std::string> source;
    std::vector<int> pitches;
    ScoreClef expected;
};

TEST(ScoreClef, Suggested) {
    using P = InstrumentPreset;
    // The rows show the precedence. A drum kit gives percussion even when the source says piano, a
    // known source outranks the preset, and the preset decides when there is no source. Otherwise
    // the upper middle pitch is compared with 60: {40, 62} takes 62 and gives treble, {40, 59}
    // takes 59 and gives bass, and {48, 40, 70} sorts to a middle of 48 and gives bass. A mean
    // would fail here, since 40 and 62 average only 51.
    const SuggestCase cases[] = {
        {P::standardKit, "piano", {60}, ScoreClef::percussion},
        {P::grandPiano, "bass", {72}, ScoreClef::bassGuitar},
        {P::synthLead, "guitar", {}, ScoreClef::guitar},
        {P::organ, "piano", {30}, ScoreClef::grand},
        {P::cleanBass, std::nullopt, {}, ScoreClef::bassGuitar},
        {P::cleanGuitar, std::nullopt, {}, ScoreClef::guitar},
        {P::electricPiano, std::nullopt, {}, ScoreClef::grand},
        {P::grandPiano, "whole", {}, ScoreClef::grand},
        {P::organ, "vocals", {55, 60, 67, 72}, ScoreClef::treble},
        {P::organ, "vocals", {40, 62}, ScoreClef::treble},
        {P::organ, "vocals", {40, 59}, ScoreClef::bass},
        {P::synthLead, std::nullopt, {}, ScoreClef::treble},
        {P::cello, std::nullopt, {48, 40, 70}, ScoreClef::bass},
        {P::grandPiano, "Bass", {72}, ScoreClef::treble},  // sources compare exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreClefs::suggested(c.preset, c.source, c.pitches), c.expected)
            << enumName(c.preset) << " " << c.source.value_or("none");
}

TEST(ScoreInstrument, TableAndPresets) {
    const auto& all = ScoreInstrument::all();
    // Fatal on a mismatch, because front() and back() below are undefined on an empty table.
    ASSERT_EQ(all.size(), 39u);
    EXPECT_EQ(all.front().id, "trumpetBb");
    EXPECT_EQ(all.front().name, "Trumpet in B\u266D");
    EXPECT_EQ(all.back().id, "harp");
    EXPECT_EQ(ScoreInstrument::withID("doubleBass")->clef, ScoreClef::bassGuitar);
    EXPECT_EQ(ScoreInstrument::withID("trumpetbb"), std::nullopt);
    EXPECT_EQ(ScoreInstrument::forPreset(InstrumentPreset::clarinet)->id, "clarinetBb");
    EXPECT_EQ(ScoreInstrument::forPreset(InstrumentPreset::frenchHorn)->id, "hornF");
    // Sections, choirs, pianos and kits match no single instrument in the table, so the lookup
    // must not pick a near one.
    for (auto preset :
         {InstrumentPreset::brassSection, InstrumentPreset::pizzicato, InstrumentPreset::grandPiano,
          InstrumentPreset::choir, InstrumentPreset::standardKit, InstrumentPreset::strings})
        EXPECT_EQ(ScoreInstrument::forPreset(preset), std::nullopt) << enumName(preset);
}

TEST(ScoreInstrument, WrittenShiftAndKey) {
    const auto alto = *ScoreInstrument::withID("altoSaxEb");
    EXPECT_EQ(alto.writtenShift(true), 0);
    // The flag asks for concert pitch. Without it the alto is written 9 semitones up, which moves
    // the key by 9 * 7 = 63 fifths, or 3 after removing twelves: no accidentals become three
    // sharps.
    EXPECT_EQ(alto.writtenShift(false), 9);
    EXPECT_EQ(alto.writtenKey(KeySignature(0, false), true), KeySignature(0, false));
    EXPECT_EQ(alto.writtenKey(KeySignature(0, false), false), KeySignature(3, false));
    EXPECT_TRUE(alto.isTransposing());
    // Concert pitch removes the transposition by key but keeps whole octaves, so the results are
    // multiples of 12.
    const std::pair<const char*, int> concertShifts[] = {
        {"tenorSaxBb", 12}, {"baritoneSaxEb", 12}, {"piccoloTrumpetA", 0},
        {"piccolo", -12},   {"glockenspiel", -24}, {"trumpetBb", 0}};
    for (const auto& [id, shift] : concertShifts)
        EXPECT_EQ(ScoreInstrument::withID(id)->writtenShift(true), shift) << id;
    // A shift made only of octaves does not count as transposing.
    EXPECT_FALSE(ScoreInstrument::withID("piccolo")->isTransposing());
    // Five sharps on a B flat instrument: seven, written as five flats.
    EXPECT_EQ(ScoreInstrument::withID("clarinetBb")->writtenKey(KeySignature(5, true), false),
              KeySignature(-5, true));
    // The A clarinet is written 3 semitones up, three fifths flatward: -6 - 3 = -9, which wraps by
    // 12 to 3.
    EXPECT_EQ(ScoreInstrument::withID("clarinetA")->writtenKey(KeySignature(-6, false), false),
              KeySignature(3, false));
}

TEST(KeySignature, AddingFifthsWraps) {
    // Sums stay within -6 to 6 by steps of 12, and both ends are kept as they are: 7 becomes -5,
    // and 20 goes through 8 to -4.
    const std::pair<int, int> cases[] = {{6, 6}, {-6, -6}, {7, -5}, {-7, 5}, {20, -4}, {-20, 4}};
    for (const auto& [fifths, expected] : cases) {
        KeySignature key;
        key.fifths = 0;
        EXPECT_EQ(key.addingFifths(fifths).fifths, expected) << fifths;
    }
    // The second constructor argument is carried over unchanged while the fifths wrap.
    EXPECT_EQ(KeySignature(4, true).addingFifths(3), KeySignature(-5, true));
    EXPECT_EQ(KeySignature(-4, false).addingFifths(-3), KeySignature(5, false));
}

TEST(InstrumentRange, Warnings) {
    const auto trumpet = *InstrumentRange::forPreset(InstrumentPreset::trumpet);
    // Both limits are inclusive: 54 to 79 is comfortable, 52 and 86 are the last stretched
    // pitches, and 51 and 87 lie beyond.
    const std::pair<int, std::optional<RangeWarning>> cases[] = {
        {54, std::nullopt},          {79, std::nullopt},          {53, RangeWarning::stretch},
        {80, RangeWarning::stretch}, {52, RangeWarning::stretch}, {86, RangeWarning::stretch},
        {51, RangeWarning::beyond},  {87, RangeWarning::beyond}};
    for (const auto& [pitch, warning] : cases)
        EXPECT_EQ(trumpet.warning(pitch), warning) << pitch;

    for (auto preset :
         {InstrumentPreset::glockenspiel, InstrumentPreset::xylophone, InstrumentPreset::vibraphone,
          InstrumentPreset::tubularBells, InstrumentPreset::celesta}) {
        const auto range = *InstrumentRange::forPreset(preset);
        // These instruments have a fixed set of bars, tubes or keys, so a pitch is either there or
        // not. The loop covers the whole MIDI range.
        for (int pitch = 0; pitch < 128; ++pitch)
            EXPECT_NE(range.warning(pitch), RangeWarning::stretch);
    }
    EXPECT_EQ(InstrumentRange::forPreset(InstrumentPreset::organ), std::nullopt);
    EXPECT_EQ(InstrumentRange::forPreset(InstrumentPreset::kit808), std::nullopt);
    EXPECT_EQ(InstrumentRange::forPreset(InstrumentPreset::synthPad), std::nullopt);
    // The first pair is the outer range and the second the comfortable one inside it. The
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(InstrumentRange::forPreset(InstrumentPreset::harp),
              (InstrumentRange{{23, 104}, {24, 100}}));
    EXPECT_EQ(InstrumentRange::forPreset(InstrumentPreset::pizzicato),
              InstrumentRange::forPreset(InstrumentPreset::strings));
    EXPECT_TRUE(RangeCount{}.isEmpty());
    EXPECT_FALSE((RangeCount{0, 1}.isEmpty()));
}

TEST(ScoreStaffSetup, AnAbsentNameIsNotAnEmptyOne) {
    ScoreStaffSetup a, b;
    b.name = "";
    // Optionals compare presence before value, so b differs as soon as it holds a name, and only
    // reset() makes the two equal again.
    EXPECT_NE(a, b);
    b.name.reset();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace cadrillo
