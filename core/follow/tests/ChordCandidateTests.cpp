/*
 * Checks the chord candidates that a follower matches against note frames, built either as the
 * standard set or from a parsed chord-shapes document. Each candidate pairs a name and an optional
 * shape with a template over the piano keys. The two helpers turn a template back into MIDI notes
 * and check its scale, so the tests can state expected chords as plain note lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/follow/ChordCandidate.h"

namespace cadrillo {
namespace {

// Index 0 of the template is MIDI note 21, the lowest piano key, so the result comes out in
// ascending order.
std::vector<int> markedNotes(const ChordCandidate& c) {
    std::vector<int> notes;
    for (std::size_t k = 0; k < c.keyTemplate.size(); ++k)
        if (c.keyTemplate[k] > 0) notes.push_back(static_cast<int>(k) + 21);
    return notes;
}

// The squares must sum to 1 however many keys are marked: ten marked keys hold 1/sqrt(10) each.
void expectUnitLength(const ChordCandidate& c) {
    float sum = 0;
    for (float v : c.keyTemplate)
        sum += v * v;
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << c.name;
}

TEST(ChordCandidate, TheCTemplateMarksItsTonesFromE2ToE5) {
    const auto c = ChordCandidate::standard().front();
    EXPECT_EQ(c.name, "C");
    EXPECT_FALSE(c.shape);
    EXPECT_EQ(markedNotes(c), (std::vector<int>{40, 43, 48, 52, 55, 60, 64, 67, 72, 76}));
    for (int note : markedNotes(c))
        EXPECT_FLOAT_EQ(c.keyTemplate[static_cast<std::size_t>(note - 21)],
                        1.0f / std::sqrt(10.0f));
}

TEST(ChordCandidate, StandardSetOrderAndSpelling) {
    const auto all = ChordCandidate::standard();
    // Seven chord kinds of twelve roots each. The assertion ends the test on a wrong size, before
    // the fixed indices below could read past the end.
    ASSERT_EQ(all.size(), 84u);
    const std::vector<std::string> some = {all[0].name,  all[1].name,  all[8].name,  all[11].name,
                                           all[12].name, all[20].name, all[32].name, all[36].name,
                                           all[56].name, all[83].name};
    // An index is twelve times the kind's place plus the root's pitch class: 56 = 4 * 12 + 8 is
    // G#m7. Pitch class 8 is spelled Ab in major and seventh chords but G# in minor ones.
    EXPECT_EQ(some, (std::vector<std::string>{"C", "C#", "Ab", "B", "Cm", "G#m", "Ab7", "Cmaj7",
                                              "G#m7", "Bsus4"}));
    for (const auto& c : all) {
        EXPECT_FALSE(c.shape) << c.name;
        expectUnitLength(c);
    }
    // Intervals are added to the root and wrapped into 0 to 11, in the order given: 9 + 4 = 13
    // becomes 1. Negative intervals wrap upwards, so -1 gives 11.
    EXPECT_EQ(ChordCandidate::pitchClasses({0, 4, 7}, PitchClass(9)), (std::vector<int>{9, 1, 4}));
    EXPECT_EQ(ChordCandidate::pitchClasses({0, -1, 13}, PitchClass(0)),
              (std::vector<int>{0, 11, 1}));
}

TEST(ChordCandidate, FromShapes) {
    const auto doc = ChordShapesDocument::parse(
        "Tuning: E A D G B E\nCapo: 2\n"
        "- G: 3 2 0 0 0 3\n"
        "-  G : 3 2 0 0 0 3\n"  // the same name and shape again
        "- G: 3 5 5 4 3 3\n"    // another fingering
        "- C/G\n"               // no shape: pitch classes, bass included
        "- Dm: x x x x x x\n"   // all strings muted: read as a name
        "- Nonsense\n"          // no shape, no chord
        "- Fancy: x 0 2 2 1 0\n");
    const auto candidates = ChordCandidate::fromShapes(doc);
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[0].name, "G");
    EXPECT_EQ(candidates[0].shape, "3 2 0 0 0 3");
    // Capo 2 raises every string: E2 + 2 + 3 = G2 + 2 = 45.
    EXPECT_EQ(markedNotes(candidates[0]), (std::vector<int>{45, 49, 52, 57, 61, 69}));
    EXPECT_EQ(candidates[1].name, "G");
    EXPECT_EQ(candidates[1].shape, "3 5 5 4 3 3");
    EXPECT_EQ(candidates[2].name, "C/G");
    EXPECT_FALSE(candidates[2].shape);
    // The capo moves only fretted shapes, not chords read by name, and G is already a tone of C,
    // so the slash adds nothing.
    EXPECT_EQ(markedNotes(candidates[2]), markedNotes(ChordCandidate::standard()[0]));
    EXPECT_EQ(candidates[3].name, "Dm");
    EXPECT_FALSE(candidates[3].shape);
    EXPECT_EQ(candidates[4].name, "Fancy");
    for (const auto& c : candidates)
        expectUnitLength(c);

    // A slash chord's bass outside the chord is marked too.
    const auto slash = ChordCandidate::fromShapes(ChordShapesDocument::parse("- Am/G\n")).front();
    EXPECT_EQ(markedNotes(slash),
              (std::vector<int>{40, 43, 45, 48, 52, 55, 57, 60, 64, 67, 69, 72, 76}));
}

// C8 is MIDI 108, the top key, so fret 5 gives 113 and leaves no key to mark.
TEST(ChordCandidate, FromShapesCanGiveNothing) {
    for (const char* text : {"", "Tuning: E A D G B E\n", "- Xyz\n- Blah\n",
                             // sounding only above the 88 keys
                             "Tuning: C8 C8 C8 C8\n- Hi: 5 5 5 5\n"})
        EXPECT_TRUE(ChordCandidate::fromShapes(ChordShapesDocument::parse(text)).empty()) << text;
}

}  // namespace
}  // namespace cadrillo
