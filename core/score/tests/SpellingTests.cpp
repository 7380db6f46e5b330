#include <gtest/gtest.h>

#include "core/score/KeySignature.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/Speller.h"

namespace cadrillo {
namespace {

std::string named(const SpelledPitch& s) {
    std::string out(1, letterNames[s.letter]);
    for (int i = 0; i < std::abs(s.alter); ++i)
        out += s.alter > 0 ? "#" : "b";
    if (s.alter == 0) out += "n";
    return out + std::to_string(s.octave);
}

TEST(KeySignature, OfEveryKey) {
    const int major[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    const int minor[12] = {-3, 4, -1, -6, 1, -4, 3, -2, 5, 0, -5, 2};
    for (int tonic = 0; tonic < 12; ++tonic) {
        EXPECT_EQ(KeySignature(MusicalKey{PitchClass(tonic), MusicalKey::Mode::major}),
                  KeySignature(major[tonic], false));
        EXPECT_EQ(KeySignature(MusicalKey{PitchClass(tonic), MusicalKey::Mode::minor}),
                  KeySignature(minor[tonic], true));
    }
    EXPECT_EQ(KeySignature(12, false).fifths, 7);
    EXPECT_EQ(KeySignature(-9, true).fifths, -7);
    EXPECT_EQ(KeySignature::fifthsOfName("C\u266F\u266F"), 14);
    EXPECT_EQ(KeySignature::fifthsOfName("Gbb"), -13);
    EXPECT_EQ(KeySignature::fifthsOfName("H"), 0);
    EXPECT_EQ(KeySignature::fifthsOfName(""), 0);
}

TEST(KeySignature, AccidentalsFollowTheOrdersOfSharpsAndFlats) {
    EXPECT_EQ(KeySignature::accidental(3, 1), 1);    // F in G major
    EXPECT_EQ(KeySignature::accidental(0, 1), 0);    // C in G major
    EXPECT_EQ(KeySignature::accidental(6, 7), 1);    // B in C sharp major
    EXPECT_EQ(KeySignature::accidental(6, -1), -1);  // B in F major
    EXPECT_EQ(KeySignature::accidental(3, -6), 0);   // F in G flat major
    EXPECT_EQ(KeySignature::accidental(0, -6), -1);  // C in G flat major
}

struct SpellCase {
    int pitch;
    KeySignature key;
    std::optional<int> next;
    const char* expected;
};

TEST(Speller, ThePartsCases) {
    const SpellCase cases[] = {
        {61, {0, false}, std::nullopt, "C#4"},
        {61, {0, false}, 60, "Db4"},
        {61, {0, false}, 62, "C#4"},
        {61, {-1, false}, std::nullopt, "Db4"},
        {66, {-3, false}, std::nullopt, "Gb4"},
        {64, {-3, false}, std::nullopt, "En4"},
        {68, {0, true}, std::nullopt, "G#4"},
        {68, {0, true}, 67, "G#4"},
        {68, {3, false}, std::nullopt, "G#4"},
        {67, {5, false}, std::nullopt, "Gn4"},  // not F double sharp
        {70, {4, false}, std::nullopt, "A#4"},  // a tie of raised and lowered: sharp key
        {65, {1, false}, std::nullopt, "Fn4"},  // natural of an altered letter
        {71, {-1, false}, std::nullopt, "Bn4"},
        {61, {-1, true}, std::nullopt, "C#4"},  // D minor's leading tone
        {69, {-5, true}, std::nullopt, "An4"},  // B flat minor's leading tone
        {0, {0, false}, std::nullopt, "Cn-1"},
        {127, {0, false}, std::nullopt, "Gn9"},
        {60, {7, false}, std::nullopt, "B#3"},
        {71, {-7, false}, std::nullopt, "Cb5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " in " + std::to_string(c.key.fifths));
        EXPECT_EQ(named(Speller::spell(c.pitch, c.key, c.next)), c.expected);
    }
}

TEST(Speller, EveryPitchInEveryKeySpellsBackToItself) {
    for (int fifths = -7; fifths <= 7; ++fifths)
        for (bool minor : {false, true})
            for (int pitch = 0; pitch <= 127; ++pitch)
                for (std::optional<int> next :
                     {std::optional<int>(), std::optional(pitch - 1), std::optional(pitch + 1)}) {
                    const auto s = Speller::spell(pitch, KeySignature(fifths, minor), next);
                    ASSERT_GE(s.letter, 0);
                    ASSERT_LE(s.letter, 6);
                    ASSERT_GE(s.alter, -2);
                    ASSERT_LE(s.alter, 2);
                    ASSERT_EQ(s.midiPitch(), pitch)
                        << "fifths " << fifths << (minor ? " minor" : " major") << " " << named(s);
                }
}

TEST(SpelledPitch, OctaveFollowsFromLetterAndAlter) {
    EXPECT_EQ(SpelledPitch::of(60, 6, 1), (SpelledPitch{6, 1, 3}));    // B#3
    EXPECT_EQ(SpelledPitch::of(71, 0, -1), (SpelledPitch{0, -1, 5}));  // Cb5
    EXPECT_EQ(SpelledPitch::of(60, 0, 0).diatonicStep(), 28);
}

TEST(ScoreSpelling, AStoredSpellingIsUsedOnlyWhileItFitsTheWrittenPitch) {
    const std::vector<ScoreSpelling> stored{
        {ScoreTicks(96), 65, 2, 1}};  // E sharp for pitch 65 at 96
    const KeySignature c;
    // Written as 65 (or an octave of it): E sharp.
    EXPECT_EQ(named(Speller::spellNote(65, 65, ScoreTicks(96), stored, c)), "E#4");
    EXPECT_EQ(named(Speller::spellNote(77, 65, ScoreTicks(96), stored, c)), "E#5");
    // Written a tone higher for an instrument in B flat: 67 is no E sharp any more.
    EXPECT_EQ(named(Speller::spellNote(67, 65, ScoreTicks(96), stored, c)), "Gn4");
    // Another tick or another stored pitch: the rule.
    EXPECT_EQ(named(Speller::spellNote(65, 65, ScoreTicks(48), stored, c)), "Fn4");
    EXPECT_EQ(named(Speller::spellNote(65, 66, ScoreTicks(96), stored, c)), "Fn4");
    // Stored Db for 61; transposed to 62 it stops fitting.
    const std::vector<ScoreSpelling> flat{{ScoreTicks(0), 61, 1, -1}};
    EXPECT_EQ(named(Speller::spellNote(61, 61, ScoreTicks(0), flat, c)), "Db4");
    EXPECT_EQ(named(Speller::spellNote(63, 61, ScoreTicks(0), flat, c)), "D#4");
    // Nonsense letters or alters never fit.
    EXPECT_FALSE((ScoreSpelling{ScoreTicks(0), 61, 9, 0}.fitting(61)));
    EXPECT_FALSE((ScoreSpelling{ScoreTicks(0), 61, 0, 3}.fitting(63)));
}

}  // namespace
}  // namespace cadrillo
