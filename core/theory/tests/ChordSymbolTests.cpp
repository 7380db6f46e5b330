/*
 * Checks how chord names are read and how the resulting symbols are printed, transposed and
 * compared. The quality table comes first, since a symbol is a root, a quality found by its suffix
 * and an optional bass. Case tables then parse a name, compare its parts and parse the printed
 * form again. Later tests build symbols from pitch classes, where a rule picks the spelling
 * because there is no written name to keep.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/theory/ChordQuality.h"
#include "core/theory/ChordSheet.h"
#include "core/theory/ChordSymbol.h"

using namespace cadrillo;

namespace {

// Finds a quality by its exact canonical suffix without calling parse, so the expected values do
// not depend on the code under test. An unknown suffix records a failure and yields the first
// entry, because the ASSERT macros cannot be used in a function that returns a value.
const ChordQuality& quality(std::string_view suffix) {
    for (const auto& q : ChordQuality::all())
        if (q.suffix == suffix) return q;
    ADD_FAILURE() << "no quality " << suffix;
    return ChordQuality::all()[0];
}

}  // namespace

TEST(ChordQuality, TableAndAliases) {
    const auto& all = ChordQuality::all();
    ASSERT_EQ(all.size(), 27u);
    // Both counts are pinned, so a new quality or alias has to be counted here as well.
    EXPECT_EQ(ChordQuality::aliases().size(), 44u);
    std::unordered_set<std::string> seen;
    for (const auto& [alias, canonical] : ChordQuality::aliases()) {
        // The insert reports false for a text already seen, so an alias listed twice fails here.
        EXPECT_TRUE(seen.insert(alias).second) << alias;
        EXPECT_EQ(ChordQuality::parse(alias), quality(canonical)) << alias;
    }
    for (const auto& q : all) {
        EXPECT_EQ(ChordQuality::parse(q.suffix), q) << q.suffix;
        EXPECT_TRUE(q.hasInterval(0)) << q.suffix;
        for (int r : q.required)
            EXPECT_TRUE(q.hasInterval(r)) << q.suffix;
        EXPECT_TRUE(std::is_sorted(q.intervals.begin(), q.intervals.end()));
    }
    // These are the qualities that must count as minor, the diminished ones included for their
    // minor third; the loop below requires the rest of the table to answer false.
    const std::unordered_set<std::string> minor{"m",    "dim",  "m6",    "m7", "mMaj7",
                                                "m7b5", "dim7", "madd9", "m9"};
    for (const auto& q : all)
        EXPECT_EQ(q.isMinor(), minor.contains(q.suffix)) << q.suffix;
    // The raised ninth falls on the same pitch as a minor third, yet the chord keeps its major
    // third and is not minor.
    EXPECT_TRUE(quality("7#9").hasMajorThird());
}

TEST(ChordQuality, SuffixReading) {
    // Spaces and brackets are skipped, but a tab is not. Maj7 is read and MAJ7 is not; case cannot
    // simply be folded, since M7 and m7 are different qualities.
    const std::pair<const char*, const char*> good[] = {
        {"(add9)", "add9"}, {"add 9", "add9"}, {"add2", "add9"},   {"sus", "sus4"},  {"", ""},
        {"Maj7", "maj7"},   {"( 7 ) ", "7"},   {"\u0394", "maj7"}, {"-7b5", "m7b5"},
    };
    for (const auto& [text, suffix] : good)
        EXPECT_EQ(ChordQuality::parse(text), quality(suffix)) << text;
    for (const char* bad : {"MAJ7", "7b5", "6/9", "m11", "9sus4", "aug7", "\tm", "x"})
        EXPECT_FALSE(ChordQuality::parse(bad)) << bad;
}

TEST(ChordSymbol, NamesParseAndPrintBack) {
    struct Case {
        const char* text;
        const char* printed;
        int root;
        const char* suffix;
        int bass;  // -1 for none
    };
    // "Am7 (b5)" is one name here, though in a chord line the space would split it. A bass equal
    // to the root is dropped, so C/C prints as C, while "C/ E" keeps its space.
    const Case cases[] = {
        {"C", "C", 0, "", -1},
        {"Cm", "Cm", 0, "m", -1},
        {"C5", "C5", 0, "5", -1},
        {"Csus2", "Csus2", 0, "sus2", -1},
        {"Csus4", "Csus4", 0, "sus4", -1},
        {"Cdim", "Cdim", 0, "dim", -1},
        {"Caug", "Caug", 0, "aug", -1},
        {"C6", "C6", 0, "6", -1},
        {"Cm6", "Cm6", 0, "m6", -1},
        {"C7", "C7", 0, "7", -1},
        {"Cmaj7", "Cmaj7", 0, "maj7", -1},
        {"Cm7", "Cm7", 0, "m7", -1},
        {"CmMaj7", "CmMaj7", 0, "mMaj7", -1},
        {"Cm7b5", "Cm7b5", 0, "m7b5", -1},
        {"Cdim7", "Cdim7", 0, "dim7", -1},
        {"C7sus4", "C7sus4", 0, "7sus4", -1},
        {"Cadd9", "Cadd9", 0, "add9", -1},
        {"Cmadd9", "Cmadd9", 0, "madd9", -1},
        {"Cadd11", "Cadd11", 0, "add11", -1},
        {"C9", "C9", 0, "9", -1},
        {"Cmaj9", "Cmaj9", 0, "maj9", -1},
        {"Cm9", "Cm9", 0, "m9", -1},
        {"C7b9", "C7b9", 0, "7b9", -1},
        {"C7#9", "C7#9", 0, "7#9", -1},
        {"Cmaj7#11", "Cmaj7#11", 0, "maj7#11", -1},
        {"C11", "C11", 0, "11", -1},
        {"C13", "C13", 0, "13", -1},
        // Brackets and spaces inside the suffix, aliases.
        {"C(add9)", "Cadd9", 0, "add9", -1},
        {"Cm(add9)", "Cmadd9", 0, "madd9", -1},
        {"Am7 (b5)", "Am7b5", 9, "m7b5", -1},
        {"C7(#9)", "C7#9", 0, "7#9", -1},
        {"CM7", "Cmaj7", 0, "maj7", -1},
        {"C\u0394", "Cmaj7", 0, "maj7", -1},
        {"C maj7", "Cmaj7", 0, "maj7", -1},
        {"A-7", "Am7", 9, "m7", -1},
        {"Bbmin", "Bbm", 10, "m", -1},
        {"C\u00B0", "Cdim", 0, "dim", -1},
        {"C+", "Caug", 0, "aug", -1},
        // The root reader takes accidentals first.
        {"C#5", "C#5", 1, "5", -1},
        {"Cb5", "Cb5", 11, "5", -1},
        {"Bbm7b5", "Bbm7b5", 10, "m7b5", -1},
        {"Ebm", "Ebm", 3, "m", -1},
        {"B\u266Dm", "B\u266Dm", 10, "m", -1},
        {"  G7  ", "G7", 7, "7", -1},
        // Slash chords.
        {"C/E", "C/E", 0, "", 4},
        {"C/C", "C", 0, "", -1},
        {"Am/G#", "Am/G#", 9, "m", 8},
        {"C/ E", "C/ E", 0, "", 4},
        {"D/F\u266F", "D/F\u266F", 2, "", 6},
        {"Cmaj7/B", "Cmaj7/B", 0, "maj7", 11},
        {"A#m/C#", "A#m/C#", 10, "m", 1},
    };
    for (const auto& c : cases) {
        auto symbol = ChordSymbol::parse(c.text);
        // Stops the test before an empty result would be dereferenced below.
        ASSERT_TRUE(symbol) << c.text;
        EXPECT_EQ(symbol->description(), c.printed) << c.text;
        EXPECT_EQ(symbol->root().value(), c.root) << c.text;
        EXPECT_EQ(symbol->quality().suffix, c.suffix) << c.text;
        // Pitch classes run from 0 to 11, so -1 cannot be mistaken for a bass.
        EXPECT_EQ(symbol->bass() ? symbol->bass()->value() : -1, c.bass) << c.text;
        EXPECT_EQ(symbol->bassName().has_value(), symbol->bass().has_value()) << c.text;
        // Equality covers the written names, so this holds only while printing keeps them: A#m/C#
        // must not come back with a root of Bb.
        EXPECT_EQ(ChordSymbol::parse(symbol->description()), symbol) << c.text;
    }
}

TEST(ChordSymbol, MusicSignsReadLikeLetters) {
    // "♭" and "♯" stand for "b" and "#" in the suffix as they do in note names; the suffix is
    // printed in its canonical form, the root and the bass as written.
    struct Case {
        const char* text;
        const char* printed;
        const char* suffix;
    };
    // A bracket keeps a sign away from the root: C♯5 is the root C♯ with suffix 5, while C(♯5) is
    // the root C with suffix aug.
    const Case cases[] = {
        {"C7\u266D9", "C7b9", "7b9"},
        {"C7\u266F9", "C7#9", "7#9"},
        {"F\u266Fm7\u266D5", "F\u266Fm7b5", "m7b5"},
        {"Cmaj7\u266F11", "Cmaj7#11", "maj7#11"},
        {"C7(\u266F9)", "C7#9", "7#9"},
        {"C7 (\u266D9)", "C7b9", "7b9"},
        {"Am7(\u266D5)", "Am7b5", "m7b5"},
        {"C\u266F5", "C\u266F5", "5"},  // the root reader takes the sign first, as in C#5
        {"C(\u266F5)", "Caug", "aug"},
        {"Cm7-5", "Cm7b5", "m7b5"},
        {"C-7\u266D5", "Cm7b5", "m7b5"},
        {"CM7\u266F11", "Cmaj7#11", "maj7#11"},
        {"B\u266D7\u266D9/A\u266D", "B\u266D7b9/A\u266D", "7b9"},
    };
    for (const auto& c : cases) {
        const auto symbol = ChordSymbol::parse(c.text);
        ASSERT_TRUE(symbol) << c.text;
        EXPECT_EQ(symbol->description(), c.printed) << c.text;
        EXPECT_EQ(symbol->quality().suffix, c.suffix) << c.text;
        EXPECT_EQ(ChordSymbol::parse(c.printed), symbol) << c.text;
    }
    // C7♭5 fails just as C7b5 does, since the sign reads as the letter and the table has no such
    // quality.
    for (const char* bad : {"C7\u266D5", "C\u266D\u266D\u266D", "Cm\u266D", "C\u266E7"})
        EXPECT_FALSE(ChordSymbol::parse(bad)) << bad;
    EXPECT_EQ(ChordQuality::parse("7\u266F9"), ChordQuality::parse("7#9"));
    EXPECT_EQ(ChordQuality::parse("\u266F5"), ChordQuality::parse("aug"));
    // A chord line written with the signs is a chord line.
    const ChordSheet sheet("C7\u266D9   F\u266Fm7\u266D5   B7\u266F9\nla la la\n");
    // The lyric line adds no chords, so the three from the first line are the whole list.
    ASSERT_EQ(sheet.chords.size(), 3u);
    EXPECT_EQ(sheet.chords[1].symbol.description(), "F\u266Fm7b5");
}

TEST(ChordSymbol, RejectsBadNames) {
    // C6/9 fails because the part after the slash is read as a bass, and 9 is no note. A slash
    // with nothing after it fails too, and note letters must be capitals.
    for (const char* bad : {"", " ", "c", "H", "Cm11", "C6/9", "C/X", "C/", "C/c", "Cmaj7/", "Xm",
                            "C7b5", "CMAJ7", "C\tm", "/E", "Am/E/", "C##m11", "N.C."})
        EXPECT_FALSE(ChordSymbol::parse(bad)) << bad;
}

TEST(ChordSymbol, NamesAsWrittenAreKept) {
    auto cb = ChordSymbol::parse("Cb");
    EXPECT_EQ(cb->rootName(), "Cb");
    EXPECT_EQ(cb->root().value(), 11);
    EXPECT_EQ(ChordSymbol::parse("Am/G#")->bassName(), "G#");
    // The space belongs to the kept bass name, which is how "C/ E" can print back unchanged.
    EXPECT_EQ(ChordSymbol::parse("C/ E")->bassName(), " E");
}

TEST(ChordSymbol, SpelledFromPitchClasses) {
    // Pitch class 8 is spelled G# as the root of a minor quality and Ab otherwise. The bass does
    // not follow the quality: it is Ab under Cm as well.
    EXPECT_EQ(ChordSymbol(PitchClass(8), quality("m")).description(), "G#m");
    EXPECT_EQ(ChordSymbol(PitchClass(8), quality("")).description(), "Ab");
    EXPECT_EQ(ChordSymbol(PitchClass(8), quality("7")).description(), "Ab7");
    EXPECT_EQ(ChordSymbol(PitchClass(8), quality("m7b5")).description(), "G#m7b5");
    EXPECT_EQ(ChordSymbol(PitchClass(0), quality(""), PitchClass(8)).description(), "C/Ab");
    EXPECT_EQ(ChordSymbol(PitchClass(0), quality("m"), PitchClass(8)).description(), "Cm/Ab");
    const ChordSymbol dropped(PitchClass(4), quality(""), PitchClass(4));
    EXPECT_FALSE(dropped.bass());
    EXPECT_FALSE(dropped.bassName());
    EXPECT_EQ(dropped.description(), "E");
    // For a quality that is not minor, pitch classes 1 and 6 take sharps, and 3, 8 and 10 take
    // flats.
    const char* roots[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    for (int v = 0; v < 12; ++v)
        EXPECT_EQ(ChordSymbol(PitchClass(v), quality("maj7")).rootName(), roots[v]);
}

TEST(ChordSymbol, Transposition) {
    struct Case {
        const char* text;
        int by;
        const char* result;
    };
    // Results are respelled even for a shift of 0, which turns A#m into Bbm. Pitch classes wrap
    // both ways: Bb by 14 gives 10 + 14 = 24, hence 0, and Fmaj7 by -17 gives 5 - 17 = -12, also
    // 0.
    const Case cases[] = {
        {"A#m", 0, "Bbm"},       {"C", 2, "D"},   {"C", -1, "B"},
        {"Em", 4, "G#m"},        {"E", 4, "Ab"},  {"D/F#", 2, "E/Ab"},
        {"G7/F", 5, "C7/Bb"},    {"Bb", 14, "C"}, {"Fmaj7", -17, "Cmaj7"},
        {"C(add9)", 7, "Gadd9"}, {"Cb", 1, "C"},  {"Am7b5", 11, "G#m7b5"},
    };
    for (const auto& c : cases) {
        auto symbol = ChordSymbol::parse(c.text);
        ASSERT_TRUE(symbol) << c.text;
        EXPECT_EQ(symbol->transposed(c.by).description(), c.result) << c.text << " by " << c.by;
    }
    // Going up and back down again gives the chord spelled from its pitch classes.
    auto fSharp = *ChordSymbol::parse("F#7/C#");
    // The comparison is with a shift of 0, not with the parsed chord, because transposing gives up
    // the names as written.
    EXPECT_EQ(fSharp.transposed(5).transposed(-5), fSharp.transposed(0));
}

TEST(ChordSymbol, EqualityAndLibraryKey) {
    auto aSharp = *ChordSymbol::parse("A#");
    auto bFlat = *ChordSymbol::parse("Bb");
    EXPECT_NE(aSharp, bFlat);
    EXPECT_NE(std::hash<ChordSymbol>{}(aSharp), std::hash<ChordSymbol>{}(bFlat));
    EXPECT_EQ(aSharp.libraryKey(), bFlat.libraryKey());
    // The key joins the root number, the canonical suffix, a slash and the bass number, or -1
    // without a bass. Spelling and aliases leave no trace in it, so A# and Bb share a key although
    // they are unequal.
    EXPECT_EQ(ChordSymbol::parse("C")->libraryKey(), "0/-1");
    EXPECT_EQ(ChordSymbol::parse("Am")->libraryKey(), "9m/-1");
    EXPECT_EQ(ChordSymbol::parse("E/G#")->libraryKey(), "4/8");
    EXPECT_EQ(ChordSymbol::parse("Amin7")->libraryKey(), ChordSymbol::parse("A-7")->libraryKey());
}

TEST(ChordSymbol, PitchClasses) {
    // Notes are folded into one octave: the major third of B13 is 11 + 4 = 15, hence 3. In both
    // slash chords the bass is already a chord note, so it adds nothing to the set.
    EXPECT_EQ(ChordSymbol::parse("G7/F")->pitchClasses(), (std::set<int>{7, 11, 2, 5}));
    EXPECT_EQ(ChordSymbol::parse("D/F#")->pitchClasses(), (std::set<int>{2, 6, 9}));
    EXPECT_EQ(ChordSymbol::parse("B13")->pitchClasses(), (std::set<int>{11, 1, 3, 6, 8, 9}));
    EXPECT_EQ(ChordSymbol::parse("E5")->pitchClasses(), (std::set<int>{4, 11}));
}
