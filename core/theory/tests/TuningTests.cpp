/*
 * Pins how Tuning turns note texts into MIDI note numbers and back, how strings are shifted, added
 * and removed, and how RecentTunings keeps its list. The expected values are built from plain
 * numbers, so parsing is checked against something other than itself. The preset tests rely on the
 * order of the preset table, since several cases pick entries by index. The round-trip test ties
 * the reader and the writer together: what one writes, the other has to accept.
 */
#include <gtest/gtest.h>

#include "core/theory/RecentTunings.h"
#include "core/theory/Tuning.h"

using namespace cadrillo;

namespace {

// Fills the notes directly, without the checks that parse makes, so tests can also build tunings
// of no strings or of three.
Tuning tuning(std::vector<int> notes) {
    return Tuning{std::move(notes)};
}

}  // namespace

TEST(Tuning, Presets) {
    // Held by reference because preset() returns a pointer into this same table; copied entries
    // would have other addresses and fail the comparison below.
    const auto& presets = Tuning::presets();
    ASSERT_EQ(presets.size(), 10u);
    EXPECT_EQ(Tuning::standard(), tuning({40, 45, 50, 55, 59, 64}));
    for (const auto& p : presets) {
        EXPECT_EQ(Tuning::parse(p.text), p.tuning) << p.name;
        EXPECT_EQ(p.tuning.text(), p.text) << p.name;
        EXPECT_EQ(p.tuning.preset(), &p) << p.name;
    }
    EXPECT_EQ(presets[7].name, "Half-step down");
    EXPECT_EQ(tuning({40, 45, 50, 55, 59, 65}).preset(), nullptr);
}

TEST(Tuning, ReadsTexts) {
    // Without octaves the number of strings and the order of the letters decide the pitch: "e a d
    // g" starts at 28, while six strings starting on E start at 40. A repeated letter climbs an
    // octave, so "E E E E" gives 28, 40, 52, 64. With octaves written, the notes may come in any
    // order.
    const std::pair<const char*, std::vector<int>> good[] = {
        {"E A D G B E", {40, 45, 50, 55, 59, 64}},
        {"E2 A2 D3 G3 B3 E4", {40, 45, 50, 55, 59, 64}},
        {"e  a d g b e\n", {40, 45, 50, 55, 59, 64}},
        {"D A D G B E", {38, 45, 50, 55, 59, 64}},
        {"e a d g", {28, 33, 38, 43}},
        {"Eb Ab Db Gb Bb Eb", {39, 44, 49, 54, 58, 63}},
        {"D# G# C# F# A# D#", {39, 44, 49, 54, 58, 63}},
        {"E\u266D A\u266D D\u266D G\u266D B\u266D E\u266D", {39, 44, 49, 54, 58, 63}},
        {"F# B E A C# F#", {42, 47, 52, 57, 61, 66}},
        {"C G D G B D", {36, 43, 50, 55, 59, 62}},
        {"A D G C E A", {33, 38, 43, 48, 52, 57}},
        {"B E A D", {23, 28, 33, 38}},
        {"E E E E", {28, 40, 52, 64}},
        {"G# C# F# B E", {32, 37, 42, 47, 52}},
        {"A-1 A0 C9 E2", {9, 21, 120, 40}},
        {"E#2 Cb3 bb1 e2", {41, 59, 34, 40}},
        {"\tE A D G B E A D G B", {40, 45, 50, 55, 59, 64, 69, 74, 79, 83}},
    };
    for (const auto& [text, notes] : good)
        EXPECT_EQ(Tuning::parse(text), tuning(notes)) << text;
    // Three and eleven strings are refused, while four and ten are read above. Octaves must stand
    // on all notes or on none, so one bare E at the end spoils the text.
    for (const char* bad :
         {"", "E A D", "E2 A2 D3", "E A D G B E A D G B E", "E2 A2 D3 G3 B3 E4 A4 D5 G5 B5 E6",
          "E2 A2 D3 G3 B3 E", "E10 A D G", "Ebb A D G", "H A D G", "E, A D G", "Em A D G",
          "E A D G B E,", "E2- A D G", "E A D G\u00A0,"})
        EXPECT_FALSE(Tuning::parse(bad)) << bad;
}

TEST(Tuning, WritesTextsThatReadBack) {
    EXPECT_EQ(tuning({42, 47, 52, 57, 61, 66}).text(), "F# B E A C# F#");
    // The bare letters would read back with 64 as the last note, not 76, so the writer has to
    // spell out the octaves.
    EXPECT_EQ(tuning({40, 45, 50, 55, 59, 76}).text(), "E2 A2 D3 G3 B3 E5");
    EXPECT_EQ(tuning({40, 45, 50}).text(), "E2 A2 D3");
    EXPECT_EQ(tuning({4, 9, 14, 19}).text(), "E-1 A-1 D0 G0");
    // Every tuning with notes of one-digit octaves reads back from its text.
    for (int low = 0; low <= 131; low += 7)
        for (int width : {1, 4, 5, 7, 12, 13, 24})
            for (int strings : {4, 5, 6, 7, 10}) {
                Tuning t;
                // Note 131 is B9, the last with a one-digit octave. The cap also makes runs of
                // equal notes: from 126 with width 24 the strings are 126, 131, 131 and so on.
                for (int s = 0; s < strings; ++s)
                    t.notes.push_back(std::min(131, low + s * width));
                EXPECT_EQ(Tuning::parse(t.text()), t) << t.text();
            }
}

TEST(Tuning, EditingStrings) {
    const Tuning standard = Tuning::standard();
    // A shifted string must stay within 12 to 108: 40 - 28 = 12 is allowed, while 11 is not and
    // gives the tuning back unchanged. A string index outside the tuning does the same.
    EXPECT_EQ(standard.shiftString(0, -28).notes.front(), 12);
    EXPECT_EQ(standard.shiftString(0, -29), standard);
    EXPECT_EQ(standard.shiftString(5, 44).notes.back(), 108);
    EXPECT_EQ(standard.shiftString(5, 45), standard);
    EXPECT_EQ(standard.shiftString(-1, 1), standard);
    EXPECT_EQ(standard.shiftString(6, 1), standard);
    EXPECT_EQ(standard.shiftString(2, 1), tuning({40, 45, 51, 55, 59, 64}));

    EXPECT_EQ(standard.addingLowerString(), Tuning::presets()[9].tuning);
    // The added string stops at 12, the same lower bound, even though that is only two semitones
    // below 14.
    EXPECT_EQ(tuning({14, 20, 30, 40}).addingLowerString(), tuning({12, 14, 20, 30, 40}));
    EXPECT_FALSE(tuning({}).addingLowerString());
    EXPECT_FALSE(tuning({20, 25, 30, 35, 40, 45, 50, 55, 60, 65}).addingLowerString());

    EXPECT_FALSE(Tuning::presets()[8].tuning.removingLowestString());
    EXPECT_EQ(tuning({23, 28, 33, 38, 43}).removingLowestString(), tuning({28, 33, 38, 43}));
}

TEST(Tuning, NoteNames) {
    // The octave is note / 12 - 1 and the remainder picks the name: 61 gives octave 4 and
    // remainder 1, so C#4.
    const std::pair<int, const char*> cases[] = {{40, "E2"},  {28, "E1"},  {12, "C0"},
                                                 {108, "C8"}, {61, "C#4"}, {58, "Bb3"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(Tuning::noteName(note), name);
    EXPECT_EQ(Tuning::standard().stringNames(),
              (std::vector<std::string>{"E2", "A2", "D3", "G3", "B3", "E4"}));
}

TEST(RecentTunings, KeepsTheLatestCustomTunings) {
    const Tuning a = tuning({42, 47, 52, 57, 61, 66});
    auto list = RecentTunings::adding(a, {});
    EXPECT_EQ(list, std::vector<Tuning>{a});
    // A preset isn't custom, so adding it leaves the list as it was.
    EXPECT_EQ(RecentTunings::adding(Tuning::standard(), list), list);

    for (int i = 1; i <= 5; ++i)
        list = RecentTunings::adding(a.shiftString(0, i), list);
    ASSERT_EQ(list.size(), RecentTunings::limit);
    EXPECT_EQ(list.front(), a.shiftString(0, 5));
    EXPECT_EQ(std::find(list.begin(), list.end(), a), list.end());  // the oldest went

    // Adding a listed tuning again moves it to the front without a second entry.
    const Tuning again = a.shiftString(0, 2);
    list = RecentTunings::adding(again, list);
    EXPECT_EQ(list.size(), RecentTunings::limit);
    EXPECT_EQ(list.front(), again);
    EXPECT_EQ(std::count(list.begin(), list.end(), again), 1);
}

TEST(RecentTunings, StoredTexts) {
    // Unreadable texts are dropped and the rest keep their order. The last one keeps its octaves
    // when written, since bare "E A D G" would read as a tuning an octave lower.
    const auto parsed = RecentTunings::parsed({"F# B E A C# F#", "not a tuning", "E2 A2 D3 G3"});
    ASSERT_EQ(parsed.size(), 2u);
    const auto stored =
        RecentTunings::texts(RecentTunings::adding(tuning({38, 43, 50, 55, 59, 64}), parsed));
    EXPECT_EQ(stored, (std::vector<std::string>{"D G D G B E", "F# B E A C# F#", "E2 A2 D3 G3"}));
}
