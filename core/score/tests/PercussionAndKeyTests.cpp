/*
 * Checks how drum hits become notes on a staff and how a set of notes gets its key. A drum number
 * first turns into a place on the staff; hits that share a place and an onset become one note, and
 * each length runs to the next hit or the end of the beat. The key tests build chords at one onset
 * and include inputs that leave little to decide by. Muted notes count in neither.
 */
#include <gtest/gtest.h>

#include "core/score/NoteKeyFinder.h"
#include "core/score/PercussionNotation.h"

namespace cadrillo {
namespace {

// The length of 0.1 differs from every length expected below, so those must come from the notation
// and not from the hit.
PartNote hit(int pitch, double start, int velocity = 100) {
    return PartNote(static_cast<std::uint8_t>(pitch), QuarterNotes(start), QuarterNotes(0.1),
                    static_cast<std::uint8_t>(velocity));
}

TEST(PercussionNotation, PlacesAndCrossHeads) {
    const std::pair<int, int> places[] = {{35, 65}, {36, 65}, {38, 72}, {41, 67}, {43, 69},
                                          {45, 74}, {50, 76}, {42, 79}, {46, 79}, {44, 62},
                                          {51, 77}, {59, 77}, {49, 81}, {57, 81}, {60, 72}};
    for (const auto& [drum, place] : places)
        EXPECT_EQ(PercussionNotation::staffPitch(drum), place) << drum;
    // These are staff places, not drum numbers: 62 is where drum 44 lands, and 77 takes 51 and 59.
    EXPECT_EQ(PercussionNotation::crossHeads(), (std::set<int>{62, 77, 79, 81}));
}

TEST(PercussionNotation, NothingToNotate) {
    EXPECT_TRUE(PercussionNotation::notes({}, {4, 4}).empty());
    auto muted = hit(36, 0);
    muted.muted = true;
    EXPECT_TRUE(PercussionNotation::notes({muted}, {4, 4}).empty());
}

TEST(PercussionNotation, OnePlaceAtOneOnsetKeepsTheLoudestFirstHit) {
    const auto louder = PercussionNotation::notes({hit(36, 0, 90), hit(35, 0, 100)}, {4, 4});
    ASSERT_EQ(louder.size(), 1u);
    EXPECT_EQ(louder[0].pitch, 65);
    EXPECT_EQ(louder[0].velocity, 100);

    // The offset only marks this hit, so the check can tell which of two equally loud ones stayed.
    auto first = hit(36, 0, 90);
    first.velocityOffset = 3;
    const auto equal = PercussionNotation::notes({first, hit(35, 0, 90)}, {4, 4});
    ASSERT_EQ(equal.size(), 1u);
    EXPECT_EQ(equal[0].velocityOffset, 3);

    const auto snare = PercussionNotation::notes({hit(60, 0), hit(38, 0)}, {4, 4});
    EXPECT_EQ(snare.size(), 1u);
}

TEST(PercussionNotation, LengthsRunToTheNextHitOrTheBeatsEnd) {
    const auto notes =
        PercussionNotation::notes({hit(42, 1.5), hit(36, 0), hit(38, 0), hit(42, 0.25)}, {4, 4});
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].pitch, 65);  // kick below the snare at one onset
    EXPECT_EQ(notes[1].pitch, 72);
    EXPECT_DOUBLE_EQ(notes[0].length.value(), 0.25);
    // This hit starts at 0.25 and the next one comes at 1.5, past the beat's end at 1, so 1 - 0.25
    // is left.
    EXPECT_DOUBLE_EQ(notes[2].length.value(), 0.75);
    EXPECT_DOUBLE_EQ(notes[3].length.value(), 0.5);  // the last hit to its beat's end

    EXPECT_DOUBLE_EQ(PercussionNotation::notes({hit(36, 0)}, {6, 8})[0].length.value(), 1.5);
    // A hair before a beat counts in the beat that begins there.
    EXPECT_DOUBLE_EQ(PercussionNotation::notes({hit(36, 1.5 - 1e-12)}, {6, 8})[0].length.value(),
                     3 - (1.5 - 1e-12));
    // Starts closer than half a grid tick share the first one's onset.
    const auto shared = PercussionNotation::notes({hit(36, 1), hit(38, 1 + 0.0004)}, {4, 4});
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_DOUBLE_EQ(shared[1].start.value(), 1 + 0.0004);
    // Measured from the shared onset at 1 to the beat's end at 2, though the note keeps its own
    // start.
    EXPECT_DOUBLE_EQ(shared[1].length.value(), 1);
}

std::vector<PartNote> chord(std::initializer_list<int> pitches, double length = 1) {
    std::vector<PartNote> notes;
    for (int p : pitches)
        notes.emplace_back(static_cast<std::uint8_t>(p), QuarterNotes(0), QuarterNotes(length),
                           100);
    return notes;
}

TEST(NoteKeyFinder, Keys) {
    using M = MusicalKey::Mode;
    auto muted = chord({60, 64});
    for (auto& n : muted)
        n.muted = true;
    EXPECT_EQ(NoteKeyFinder::key(muted), std::nullopt);
    EXPECT_EQ(NoteKeyFinder::key({}), std::nullopt);
    EXPECT_EQ(NoteKeyFinder::key(chord({60})), (MusicalKey{PitchClass(0), M::major}));
    EXPECT_EQ(NoteKeyFinder::key(chord({60, 64, 67})), (MusicalKey{PitchClass(0), M::major}));
    EXPECT_EQ(NoteKeyFinder::key(chord({57, 60, 64})), (MusicalKey{PitchClass(9), M::minor}));
    // Notes of no length still count towards a key.
    EXPECT_EQ(NoteKeyFinder::key(chord({60, 67}, 0)), (MusicalKey{PitchClass(0), M::major}));
    EXPECT_EQ(NoteKeyFinder::key(chord({48, 72})), NoteKeyFinder::key(chord({60})));
    // All twelve pitch classes appear equally here, so this pins the answer when no key stands
    // out.
    EXPECT_EQ(NoteKeyFinder::key(chord({60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71})),
              (MusicalKey{PitchClass(0), M::major}));
}

}  // namespace
}  // namespace cadrillo
