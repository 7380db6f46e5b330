/*
 * Pins the twelve-tone arithmetic, spelling and parsing of pitch classes, then the keys built on
 * them. A pitch class is a number from 0 for C to 11 for B, so enharmonic spellings collapse into
 * one value and names are chosen again on output. A key pairs such a tonic with a mode, and its
 * tests judge parsed chords against it for membership and Roman numerals. The three constant keys
 * are shared by the chord tests, with C in both modes to show what the mode alone changes.
 */
#include <gtest/gtest.h>

#include "core/theory/ChordSymbol.h"
#include "core/theory/MusicalKey.h"
#include "core/theory/PitchClass.h"

using namespace cadrillo;

namespace {

// Reports a bad name without stopping the test: ASSERT macros need a void function, so a failed
// parse is recorded and a C chord of the first quality is returned in place of dereferencing an
// empty optional.
ChordSymbol chord(std::string_view name) {
    auto c = ChordSymbol::parse(name);
    EXPECT_TRUE(c) << name;
    return c ? *c : ChordSymbol(PitchClass(0), ChordQuality::all()[0]);
}

const MusicalKey cMajor{PitchClass(0), MusicalKey::Mode::major};
const MusicalKey cMinor{PitchClass(0), MusicalKey::Mode::minor};
const MusicalKey aMinor{PitchClass(9), MusicalKey::Mode::minor};

}  // namespace

TEST(PitchClass, ArithmeticStaysInTheOctave) {
    // The remainder of a negative number is negative in C++, so it must be lifted back into range:
    // -13 leaves -1, which becomes 11.
    EXPECT_EQ(PitchClass(-1).value(), 11);
    EXPECT_EQ(PitchClass(24).value(), 0);
    EXPECT_EQ(PitchClass(-13).value(), 11);
    EXPECT_EQ(PitchClass(11).transposed(1), PitchClass(0));
    EXPECT_EQ(PitchClass(0).transposed(-1), PitchClass(11));
    EXPECT_EQ(PitchClass(5).transposed(-30), PitchClass(11));
    // The steps must be reduced before they are added, since 3 plus the largest int overflows.
    // With 32-bit int the maximum leaves 7, giving 10, and the minimum leaves 4, giving 7.
    EXPECT_EQ(PitchClass(3).transposed(std::numeric_limits<int>::max()), PitchClass(10));
    EXPECT_EQ(PitchClass(3).transposed(std::numeric_limits<int>::min()), PitchClass(7));
    // The interval counts upward from the argument to this pitch class, so swapping the two gives
    // the complement: 10 one way, 2 the other.
    EXPECT_EQ(PitchClass(0).interval(PitchClass(2)), 10);
    EXPECT_EQ(PitchClass(2).interval(PitchClass(0)), 2);
    for (int v = 0; v < 12; ++v)
        EXPECT_EQ(PitchClass(v).interval(PitchClass(v)), 0);
    EXPECT_LT(PitchClass(0), PitchClass(11));
}

TEST(PitchClass, NameTables) {
    // The plain and minor tables differ just at 8, Ab against G#; the sharp table uses no flats.
    const char* names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const char* sharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const char* minors[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    for (int v = 0; v < 12; ++v) {
        EXPECT_EQ(PitchClass(v).name(), names[v]);
        EXPECT_EQ(PitchClass(v).description(), names[v]);
        EXPECT_EQ(PitchClass(v).sharpName(), sharps[v]);
        EXPECT_EQ(PitchClass(v).minorName(), minors[v]);
    }
}

TEST(PitchClass, ParsePrefix) {
    struct Case {
        const char* text;
        int value;
        std::size_t length;
    };
    // At most two accidentals are read, so "C###" stops at length 3 with value 2, and whatever
    // follows the note is left to the caller. Accidentals wrap around the octave: Cb is 11 and B#
    // is 0.
    const Case cases[] = {{"C", 0, 1},
                          {"Cb", 11, 2},
                          {"B#", 0, 2},
                          {"E#", 5, 2},
                          {"Fb", 4, 2},
                          {"C##", 2, 3},
                          {"Dbb", 0, 3},
                          {"C###", 2, 3},
                          {"Bbm7", 10, 2},
                          {"G\u266D", 6, 2},
                          {"F\u266F\u266F", 7, 3},
                          {"A m", 9, 1}};
    for (const auto& c : cases) {
        auto p = PitchClass::parsePrefix(c.text);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->pitchClass.value(), c.value) << c.text;
        EXPECT_EQ(p->length, c.length) << c.text;
    }
    // Length counts characters while bytes gives the offset for slicing UTF-8: the G takes one
    // byte and the flat sign three.
    EXPECT_EQ(PitchClass::parsePrefix("G\u266Dm")->bytes, 4u);
    for (const char* bad : {"", "c", "H", " C", "#C", "\u266F"})
        EXPECT_FALSE(PitchClass::parsePrefix(bad)) << bad;
}

TEST(PitchClass, ParseWholeName) {
    EXPECT_EQ(PitchClass::parse("Eb"), PitchClass(3));
    EXPECT_EQ(PitchClass::parse(" \tF# "), PitchClass(6));
    EXPECT_EQ(PitchClass::parse("G\u266D"), PitchClass(6));
    EXPECT_EQ(PitchClass::parse("Cb"), PitchClass(11));
    // The spelling is not remembered: Cb is stored as 11 and comes back as B.
    EXPECT_EQ(PitchClass::parse("Cb")->name(), "B");
    EXPECT_EQ(PitchClass::parse("C##"), PitchClass(2));
    // Unlike the prefix parser, this one must consume the whole text, so the third sharp of "C###"
    // is refused. Surrounding blanks and tabs are trimmed, but a newline is not.
    for (const char* bad : {"c", "Cm", "H", "C###", "", "  ", "C\n", "C\u0301"})
        EXPECT_FALSE(PitchClass::parse(bad)) << bad;
}

TEST(MusicalKey, Names) {
    // Major keys spell 1 as Db where the plain pitch name is C#, so the key needs its own choice
    // of name.
    const char* majors[] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const char* minors[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    for (int v = 0; v < 12; ++v) {
        EXPECT_EQ((MusicalKey{PitchClass(v), MusicalKey::Mode::major}.name()),
                  std::string(majors[v]) + " major");
        EXPECT_EQ((MusicalKey{PitchClass(v), MusicalKey::Mode::minor}.description()),
                  std::string(minors[v]) + " minor");
    }
}

TEST(MusicalKey, ParseKeyTexts) {
    using M = MusicalKey::Mode;
    // A single M or m is case-sensitive, but the words are not. The tonic may be lower case here,
    // and that does not imply minor: "c" is C major. In "bbm" the second b is a flat, giving 10.
    const std::pair<const char*, MusicalKey> good[] = {
        {"C", {PitchClass(0), M::major}},        {"Am", {PitchClass(9), M::minor}},
        {"F# minor", {PitchClass(6), M::minor}}, {"Eb major", {PitchClass(3), M::major}},
        {"CM", {PitchClass(0), M::major}},       {"Cm", {PitchClass(0), M::minor}},
        {"C-", {PitchClass(0), M::minor}},       {"cmin", {PitchClass(0), M::minor}},
        {"G MAJOR", {PitchClass(7), M::major}},  {"bbm", {PitchClass(10), M::minor}},
        {"am", {PitchClass(9), M::minor}},       {"c", {PitchClass(0), M::major}},
        {"Em", {PitchClass(4), M::minor}},       {"EM", {PitchClass(4), M::major}},
        {"E m", {PitchClass(4), M::minor}},      {"E minor ", {PitchClass(4), M::minor}},
        {"\tD maj", {PitchClass(2), M::major}},  {"G\u266D Minor", {PitchClass(6), M::minor}},
    };
    for (const auto& [text, key] : good)
        EXPECT_EQ(MusicalKey::parse(text), key) << text;
    // A partial mode word, extra letters or a trailing newline fail the whole text; no tonic is
    // salvaged from it.
    for (const char* bad : {"Cmaj7", "C dorian", "X", "", "  ", "E mi", "Em\n", "C mm", "Cmajor7"})
        EXPECT_FALSE(MusicalKey::parse(bad)) << bad;
}

TEST(MusicalKey, AllKeysInOrder) {
    // Major and minor alternate up the octave, so a key's index is twice its tonic, plus one for
    // minor: 17 is 2 x 8 + 1, G# minor.
    const auto& all = MusicalKey::all();
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all[0].name(), "C major");
    EXPECT_EQ(all[1].name(), "C minor");
    EXPECT_EQ(all[2].name(), "Db major");
    EXPECT_EQ(all[3].name(), "C# minor");
    EXPECT_EQ(all[17].name(), "G# minor");
    EXPECT_EQ(all[16].name(), "Ab major");
    EXPECT_EQ(all[7].name(), "Eb minor");
    EXPECT_EQ(all[12].name(), "F# major");
    EXPECT_EQ(all[23].name(), "B minor");
}

TEST(MusicalKey, ModeNames) {
    EXPECT_EQ(enumFromName<MusicalKey::Mode>("minor"), MusicalKey::Mode::minor);
    EXPECT_EQ(enumName(MusicalKey::Mode::major), "major");
    EXPECT_FALSE(enumFromName<MusicalKey::Mode>("Major"));
}

TEST(MusicalKey, DiatonicTest) {
    // G major holds a B natural, which is outside the natural minor scale, yet it is accepted in C
    // minor.
    EXPECT_TRUE(cMinor.isDiatonic(chord("G")));
    EXPECT_TRUE(cMinor.isDiatonic(chord("Bb")));
    EXPECT_TRUE(cMajor.isDiatonic(chord("Am7")));
    EXPECT_TRUE(cMajor.isDiatonic(chord("C/E")));
    // The bass counts as a chord tone: C/E stays within the key, while Bb takes C/Bb out of it.
    EXPECT_FALSE(cMajor.isDiatonic(chord("C/Bb")));
    EXPECT_FALSE(cMajor.isDiatonic(chord("Fm")));
    EXPECT_FALSE(cMajor.isDiatonic(chord("D")));
}

TEST(MusicalKey, Numerals) {
    // Degrees are measured against the major scale on the tonic even in a minor key, so C in A
    // minor, three semitones up, is bIII. Case follows the third of the chord, and sevenths or
    // other extensions are not written: C7#9 is I. Diminished and half-diminished chords keep
    // their own signs.
    const std::pair<MusicalKey, std::pair<const char*, const char*>> cases[] = {
        {cMajor, {"Dm", "ii"}},
        {cMajor, {"D", "II"}},
        {cMajor, {"Bdim", "vii\u00B0"}},
        {cMajor, {"Bm7b5", "vii\u00F8"}},
        {cMajor, {"Fm", "iv"}},
        {cMajor, {"Ab", "bVI"}},
        {cMajor, {"Bb", "bVII"}},
        {cMajor, {"Ddim7", "ii\u00B0"}},
        {cMajor, {"C", "I"}},
        {cMinor, {"Cm", "i"}},
        {cMinor, {"C", "I"}},
        {aMinor, {"C", "bIII"}},
        {aMinor, {"E", "V"}},
        {aMinor, {"G", "bVII"}},
        {aMinor, {"Dm", "iv"}},
        {cMajor, {"Ebm", "biii"}},
        {cMajor, {"C7#9", "I"}},
        {cMajor, {"B\u00F8", "vii\u00F8"}},
    };
    for (const auto& [key, c] : cases)
        EXPECT_EQ(key.numeral(chord(c.first)), c.second) << c.first;
}

TEST(MusicalKey, ParallelAndTransposed) {
    // The parallel key keeps the tonic and swaps the mode, whereas transposing keeps the mode and
    // moves the tonic, wrapping 9 + 3 to 0.
    EXPECT_EQ(cMajor.parallel(), cMinor);
    EXPECT_EQ(cMinor.parallel(), cMajor);
    EXPECT_EQ(aMinor.transposed(3), (MusicalKey{PitchClass(0), MusicalKey::Mode::minor}));
    EXPECT_EQ(cMajor.transposed(-1).name(), "B major");
}
