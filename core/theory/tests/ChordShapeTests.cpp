/*
 * Checks how fret texts become chord shapes, which notes and diagram window a shape gives, and
 * which shape the built-in library returns for a chord name. Later tests lean on the earlier
 * parts, since parse supplies their shapes and pitches turns library rows into notes that are
 * compared with the chord's own. The finger count comes from a test helper, which has its own
 * cases at the end.
 */
#include <gtest/gtest.h>

#include "core/theory/ChordShape.h"
#include "core/theory/ChordSymbol.h"
#include "core/theory/tests/FretHand.h"

using namespace cadrillo;

namespace {

// Frets run from the lowest string to the highest; an empty entry is a muted string and 0 an open
// one.
ChordShape shape(std::vector<std::optional<int>> frets) {
    return ChordShape{std::move(frets)};
}
constexpr auto x = std::nullopt;

}  // namespace

TEST(ChordShape, ReadsAndWritesTexts) {
    const ChordShape c = shape({x, 3, 2, 0, 1, 0});
    struct Case {
        const char* text;
        std::optional<ChordShape> shape;
        const char* written;
    };
    // Without spaces one character stands for one string, so frets from 10 up need the spaced
    // form. Both forms are written back spaced, and signs and leading zeros are lost.
    const Case cases[] = {
        {"x32010", c, "x 3 2 0 1 0"},
        {"X32010", c, "x 3 2 0 1 0"},
        {"x 3 2 0 1 0", c, "x 3 2 0 1 0"},
        {"  x  3 2 0 1 0 ", c, "x 3 2 0 1 0"},
        {"\tx32010\t", c, "x 3 2 0 1 0"},
        {"x 10 12 12 11 10", shape({x, 10, 12, 12, 11, 10}), "x 10 12 12 11 10"},
        {"0123456789", shape({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "0 1 2 3 4 5 6 7 8 9"},
        {"x x x x", shape({x, x, x, x}), "x x x x"},
        {"0 24 0 0", shape({0, 24, 0, 0}), "0 24 0 0"},
        {"+3 2 0 0", shape({3, 2, 0, 0}), "3 2 0 0"},
        {"-0 2 0 0", shape({0, 2, 0, 0}), "0 2 0 0"},
        {"03 2 0 0", shape({3, 2, 0, 0}), "3 2 0 0"},
    };
    for (const auto& cs : cases) {
        const auto parsed = ChordShape::parse(cs.text);
        // Has to stop the test on a mismatch, because the next lines dereference the result.
        ASSERT_EQ(parsed, cs.shape) << cs.text;
        EXPECT_EQ(parsed->text(), cs.written) << cs.text;
        EXPECT_EQ(ChordShape::parse(parsed->text()), parsed) << cs.text;
    }
    // These mark the limits: 4 to 10 strings, frets 0 to 24, and no mixing of the two forms. Outer
    // tabs are trimmed, but a tab does not separate frets and a final newline is refused. Digits
    // outside ASCII and numbers too large for an int fail too.
    for (const char* bad :
         {"", "x3 2 0 1 0", "320", "x 25 2 0 1 0", "x-32010", "01234567890", "0 25 0 0", "-3 2 0 0",
          "+ 2 0 0", "x 3 2 0 1 y", "x32010\n", "0 1.5 0 0", "0 \u0663 0 0",
          "0 99999999999999999999 0 0", "x x x x x x x x x x x", "x\t3\t2\t0"})
        EXPECT_FALSE(ChordShape::parse(bad)) << bad;
}

TEST(ChordShape, SoundingNotes) {
    const ChordShape c = *ChordShape::parse("x32010");
    // A note is open string + capo + fret, with muted strings left out: the A string is 45, so
    // fret 3 gives 48, or 50 with the capo at 2.
    EXPECT_EQ(c.pitches(Tuning::standard(), 0), (std::vector<int>{48, 52, 55, 60, 64}));
    EXPECT_EQ(c.pitches(Tuning::standard(), 2), (std::vector<int>{50, 54, 57, 62, 66}));
    const Tuning bass = Tuning::presets()[8].tuning;
    // Strings and frets are paired from the low end and the surplus is ignored, so four strings
    // use x 3 2 0: 33 + 3, 38 + 2 and 43 + 0.
    EXPECT_EQ(c.pitches(bass), (std::vector<int>{36, 40, 43}));
    EXPECT_EQ(ChordShape::parse("2 0 0 2")->pitches(Tuning::standard()),
              (std::vector<int>{42, 45, 50, 57}));
    const ChordShape muted = *ChordShape::parse("x x x x");
    EXPECT_TRUE(muted.isAllMuted());
    EXPECT_TRUE(muted.pitches(Tuning::standard()).empty());
    EXPECT_TRUE(ChordShape{}.isAllMuted());
    EXPECT_FALSE(c.isAllMuted());
}

TEST(ChordShape, DiagramWindow) {
    // A window is its first fret and its number of frets, at least 5. It starts at 1 while the
    // highest fret is at most 5, otherwise at the lowest fretted note; open strings do not count.
    // Frets 5 to 10 therefore need 6.
    const std::pair<const char*, ChordShape::Window> cases[] = {
        {"x24442", {1, 5}}, {"x 7 9 9 9 7", {7, 5}}, {"x 5 10 x x x", {5, 6}}, {"000000", {1, 5}},
        {"xxxx", {1, 5}},   {"x 0 6 x 0 x", {6, 5}}, {"1 x x 12", {1, 12}},
    };
    for (const auto& [text, window] : cases)
        EXPECT_EQ(ChordShape::parse(text)->diagramWindow(), window) << text;
}

TEST(ChordShapeLibrary, FindsBuiltInShapes) {
    auto find = [](const char* name) {
        return ChordShapeLibrary::shape(*ChordSymbol::parse(name));
    };
    EXPECT_EQ(find("A#"), ChordShape::parse("x13331"));
    EXPECT_EQ(find("Gb"), ChordShape::parse("244322"));
    EXPECT_EQ(find("C/E"), ChordShape::parse("032010"));
    EXPECT_EQ(find("Amin7"), ChordShape::parse("x02010"));
    EXPECT_EQ(find("E/Ab"), ChordShape::parse("4x2100"));
    // A slash chord without a row of its own does not fall back to the plain chord, although C has
    // a shape.
    EXPECT_FALSE(find("C/B"));
    EXPECT_FALSE(find("Cm6"));

    const Tuning& standard = Tuning::standard();
    // The name is the sounding chord, and the capo is taken off before the lookup: D with the capo
    // at 2 is fingered as C.
    EXPECT_EQ(ChordShapeLibrary::shape("D", standard, 2), ChordShape::parse("x32010"));
    EXPECT_EQ(ChordShapeLibrary::shape("E/G#", standard, 2), ChordShape::parse("200232"));
    EXPECT_EQ(ChordShapeLibrary::shape("Dm", standard), ChordShape::parse("xx0231"));
    EXPECT_EQ(ChordShapeLibrary::shape("Fmaj7", standard, 0), ChordShape::parse("xx3210"));
    EXPECT_EQ(ChordShapeLibrary::shape("C", standard, 12), ChordShape::parse("x32010"));
    // The smallest int is 4 modulo 12, so C goes down 4 semitones to Ab. The capo has to be
    // reduced before it is negated, since negating this value overflows.
    EXPECT_EQ(ChordShapeLibrary::shape("C", standard, std::numeric_limits<int>::min()),
              ChordShape::parse("466544"));
    EXPECT_FALSE(ChordShapeLibrary::shape("Cm6", standard));
    EXPECT_FALSE(ChordShapeLibrary::shape("not a chord", standard));

    const Tuning dropD = Tuning::presets()[1].tuning;
    // The rows hold for standard tuning alone. Another tuning gets no shape, even for a chord such
    // as C that leaves the changed string muted.
    for (const char* name : {"C", "D", "Am", "E/G#", "G7"})
        EXPECT_FALSE(ChordShapeLibrary::shape(name, dropD)) << name;
}

TEST(ChordShapeLibrary, EveryRowIsTheChordItNames) {
    // Each shape, played in standard tuning, sounds only the chord's notes, every note its
    // quality requires, and its bass (or root) lowest, and one hand holds it: at most four
    // fingers, no barre across an open string. A mistyped row shows up here.
    const char* names[] = {
        "C",     "C#",    "D",      "Eb",    "E",     "F",      "F#",     "G",      "Ab",
        "A",     "Bb",    "B",      "Cm",    "C#m",   "Dm",     "Ebm",    "Em",     "Fm",
        "F#m",   "Gm",    "Abm",    "Am",    "Bbm",   "Bm",     "C7",     "D7",     "E7",
        "F7",    "G7",    "A7",     "B7",    "Bb7",   "Cmaj7",  "Dmaj7",  "Emaj7",  "Fmaj7",
        "Gmaj7", "Amaj7", "Bbmaj7", "Cm7",   "Dm7",   "Em7",    "F#m7",   "Gm7",    "Am7",
        "Bm7",   "Csus2", "Dsus2",  "Esus2", "Asus2", "Csus4",  "Dsus4",  "Esus4",  "Gsus4",
        "Asus4", "Cadd9", "Gadd9",  "Dadd9", "Eadd9", "A7sus4", "D7sus4", "E7sus4", "E5",
        "F5",    "G5",    "A5",     "B5",    "C5",    "D5",     "C6",     "D6",     "E6",
        "G6",    "A6",    "Am6",    "Dm6",   "Em6",   "Bdim",   "Cdim7",  "Bm7b5",  "Caug",
        "Eaug",  "C9",    "E9",     "A9",    "Dm9",   "Am9",    "C/G",    "C/E",    "D/F#",
        "G/B",   "Am/G",  "Am/E",   "D/A",   "F/C",   "G/D",    "E/G#"};
    static_assert(std::size(names) == 97);
    for (const char* name : names) {
        const auto symbol = *ChordSymbol::parse(name);
        const auto s = ChordShapeLibrary::shape(symbol);
        ASSERT_TRUE(s) << name;
        const auto notes = s->pitches(Tuning::standard());
        // std::includes needs both ranges sorted, which the set provides for the played notes.
        std::set<int> classes;
        for (int n : notes)
            classes.insert(n % 12);
        const auto chordNotes = symbol.pitchClasses();
        EXPECT_TRUE(
            std::includes(chordNotes.begin(), chordNotes.end(), classes.begin(), classes.end()))
            << name;
        // The required intervals are semitones above the root. A row may leave out other chord
        // notes, but not these.
        for (int interval : symbol.quality().required)
            EXPECT_TRUE(classes.contains(symbol.root().transposed(interval).value())) << name;
        const int lowest = *std::min_element(notes.begin(), notes.end());
        EXPECT_EQ(lowest % 12, symbol.bass().value_or(symbol.root()).value()) << name;
        EXPECT_LE(testsupport::fretHand(*s).size(), 4u) << name;
    }
}

TEST(ChordShapeLibrary, FretHand) {
    struct Case {
        const char* shape;
        std::size_t fingers;
    };
    // An open string parts a barre: in 431013 the two strings at fret 1 take a finger each, while
    // in 431113 one barre covers them and saves the fifth finger.
    const Case cases[] = {
        {"x32010", 3}, {"133211", 3},  // the barre at 1 reaches over the strings at 3 and 2
        {"x32333", 3},                 // a barre at 3 above the finger at 2: C9
        {"320203", 4},                 // the open G parts the strings at fret 2: Gadd9
        {"431013", 5},                 // Abmaj7 with an open G: needs a fifth finger
        {"431113", 4}, {"1x3211", 3},  // a muted string does not part a barre
        {"xxxxxx", 0}, {"000000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testsupport::fretHand(*ChordShape::parse(c.shape)).size(), c.fingers) << c.shape;
}
