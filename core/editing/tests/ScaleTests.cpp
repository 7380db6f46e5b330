#include <gtest/gtest.h>

#include "core/editing/ScaleQuantize.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::makePartNote;
using testsupport::pitchesOf;

TEST(Scale, NamesAndMembership) {
    EXPECT_EQ((Scale{PitchClass(10), Scale::Kind::minorPentatonic}).name(), "Bb Minor Pentatonic");
    EXPECT_EQ((Scale{PitchClass(6), Scale::Kind::dorian}).name(), "F# Dorian");
    EXPECT_EQ((Scale{PitchClass(0), Scale::Kind::major}).name(), "C Major");
    EXPECT_EQ(name(Scale::Kind::naturalMinor), "Minor");

    // Every kind: stored by its case name, read back; its intervals rising from the root.
    const auto kinds = allCases<Scale::Kind>();
    ASSERT_EQ(kinds.size(), 13u);
    EXPECT_EQ(kinds.front(), Scale::Kind::major);
    EXPECT_EQ(kinds.back(), Scale::Kind::chromatic);
    for (auto kind : kinds) {
        EXPECT_EQ(enumFromName<Scale::Kind>(enumName(kind)), kind);
        const auto steps = intervals(kind);
        EXPECT_EQ(steps.front(), 0);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    }
    EXPECT_EQ(enumName(Scale::Kind::harmonicMinor), "harmonicMinor");
    EXPECT_EQ(intervals(Scale::Kind::blues).size(), 6u);

    const Scale dMajor{PitchClass(2), Scale::Kind::major};
    std::vector<int> members;
    for (int p = 60; p < 72; ++p)
        if (dMajor.contains(p)) members.push_back(p);
    EXPECT_EQ(members, (std::vector<int>{61, 62, 64, 66, 67, 69, 71}));
    EXPECT_TRUE(dMajor.contains(-10)) << "D, below MIDI, still in the octave pattern";
}

TEST(Scale, NearestPitch) {
    const Scale cMajor{PitchClass(0), Scale::Kind::major};
    const Scale cPentatonic{PitchClass(0), Scale::Kind::majorPentatonic};
    struct Case {
        int pitch;
        Scale scale;
        int nearest;
    };
    const Case cases[] = {
        {61, cMajor, 62},  // C# goes up to D on the tie
        {60, cMajor, 60},
        {65, cPentatonic, 64},  // F tries F#, then E
        {66, cPentatonic, 67},
        {70, cPentatonic, 69},
        {126, cMajor, 127},
        // Nothing above 127 is tried: G9 in Db major goes down to Gb.
        {127, {PitchClass(1), Scale::Kind::major}, 126},
        // Nothing below 0: C in B minor pentatonic skips B-1 and goes up to D.
        {0, {PitchClass(11), Scale::Kind::minorPentatonic}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleQuantize::nearestPitch(c.pitch, c.scale), c.nearest) << c.pitch;
    const Scale chromatic{PitchClass(5), Scale::Kind::chromatic};
    for (int p = 0; p <= 127; ++p)
        EXPECT_EQ(ScaleQuantize::nearestPitch(p, chromatic), p);
}

TEST(Scale, QuantizeMovesSelectedPitches) {
    const std::vector<PartNote> notes{makePartNote(61, 0, 1), makePartNote(63, 0, 1),
                                      makePartNote(66, 1, 1)};
    const Scale cMajor{PitchClass(0), Scale::Kind::major};
    const auto r = ScaleQuantize::apply(notes, {0, 2}, cMajor);
    EXPECT_EQ(pitchesOf(r.notes), (std::vector<int>{62, 63, 67}));
    EXPECT_EQ(r.selection, (NoteSelection{0, 2}));

    // Two notes moved onto one pitch keep their places; the selection follows them.
    const auto merged = ScaleQuantize::apply(notes, {1}, Scale{PitchClass(0), Scale::Kind::blues});
    EXPECT_EQ(pitchesOf(merged.notes), (std::vector<int>{61, 63, 66}));
    EXPECT_EQ(merged.selection, (NoteSelection{1}));

    EXPECT_EQ(ScaleQuantize::apply(notes, {7}, cMajor), NoteEdit::unchanged(notes, {7}));
}
