/*
 * Pins down how sets of note indices are derived from a part and how such a set is put into words.
 * The NoteSelection tests pass index sets, together with a note count or the notes themselves, and
 * compare the set that comes back; the NoteSummary tests check pitch names and the text for a
 * selection, which takes a chord name when the selected notes sound together. An index is a
 * position in the notes vector. Stray indices, negative or past the end, are dropped before a
 * result is worked out, except where a selection is handed back as given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/editing/NoteSelection.h"
#include "core/editing/NoteSummary.h"
#include "core/editing/tests/EditingTestSupport.h"
#include "core/theory/ChordNamer.h"

using namespace cadrillo;
using testsupport::makePartNote;

// The stepping functions know only indices and a note count, so "next" means the next position in
// the vector, not a later start or a higher pitch.
TEST(NoteSelection, StepsThroughTheNotes) {
    using S = NoteSelection;
    struct Case {
        const char* what;
        S result, expected;
    };
    // Stepping starts from the outermost valid index and is clamped to 0..count-1: from {3, 7} of
    // 8 notes the highest is 7, 8 would be out of range, so 7 stays. In {2, 12} the 12 is dropped
    // first, which makes 2 the highest and 3 the answer. With no valid index left, next enters at
    // the front and previous at the back.
    const Case cases[] = {
        {"next after the highest", S::next({3, 7}, 8), {7}},
        {"next stays at the last", S::next({7}, 8), {7}},
        {"next with nothing", S::next({}, 8), {0}},
        {"next ignores indices past the notes", S::next({2, 12}, 8), {3}},
        {"next with only stray indices", S::next({-4, 12}, 8), {0}},
        {"previous with nothing", S::previous({}, 5), {4}},
        {"previous before the lowest", S::previous({2, 4}, 5), {1}},
        {"previous stays at the first", S::previous({0}, 5), {0}},
        {"extend next", S::extendNext({1, 3}, 5), {1, 3, 4}},
        {"extend previous", S::extendPrevious({1, 3, 9}, 5), {0, 1, 3}},
        {"extend next with nothing", S::extendNext({}, 5), {0}},
        {"first", S::first(5), {0}},
        {"last", S::last(5), {4}},
        {"invert", S::invert({1, 3, 9, -1}, 5), {0, 2, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    // An empty part: nothing to step to.
    for (std::int64_t count : {0, -3}) {
        // A negative count has to behave like zero; clamping an index to 0..count-1 without this
        // check would return an index no note has.
        EXPECT_TRUE(S::next({1}, count).empty());
        EXPECT_TRUE(S::previous({}, count).empty());
        EXPECT_TRUE(S::extendNext({0}, count).empty());
        EXPECT_TRUE(S::extendPrevious({0}, count).empty());
        EXPECT_TRUE(S::first(count).empty());
        EXPECT_TRUE(S::last(count).empty());
        EXPECT_TRUE(S::invert({0}, count).empty());
    }
    EXPECT_TRUE(S::selectAll({}).empty());
    EXPECT_EQ(S::selectAll({makePartNote(60, 0, 1), makePartNote(61, 1, 1)}), (S{0, 1}));
}

TEST(NoteSelection, ByTimeAndPitch) {
    using S = NoteSelection;
    // 0: C4 at 0   1: E4 at 0   2: G4 at 0   3: C4 at 1   4: D4 at 1.5 (muted)   5: C5 at 2.5
    std::vector<PartNote> notes{makePartNote(60, 0, 1),   makePartNote(64, 0, 0.5),
                                makePartNote(67, 0, 2),   makePartNote(60, 1, 1),
                                makePartNote(62, 1.5, 1), makePartNote(72, 2.5, 0.5)};
    notes[4].muted = true;
    struct Case {
        const char* what;
        S result, expected;
    };
    // Start comparisons allow a small tolerance: from 1.5 + 1e-7 on, the note at 1.5 still counts.
    // Ranges are half open, so 1 to 2.5 takes the notes at 1 and 1.5 but not the one at 2.5.
    // Overlap needs shared time: note 3 sounds from 1 to 2, so note 0, ending at 1, is left out,
    // while note 2, held until 2, is in. The position passed to following matters only when no
    // selected index names a note.
    const Case cases[] = {
        {"following the earliest selected",
         S::following(notes, {3, 5}, QuarterNotes(0)),
         {3, 4, 5}},
        {"following the position", S::following(notes, {}, QuarterNotes(1.5 + 1e-7)), {4, 5}},
        {"following ignores stray indices", S::following(notes, {40}, QuarterNotes(2)), {5}},
        {"following the same pitch", S::followingSamePitch(notes, {3}), {3}},
        {"following the same pitches", S::followingSamePitch(notes, {0, 5}), {0, 3, 5}},
        {"following the same pitch, nothing selected", S::followingSamePitch(notes, {}), {}},
        {"in range", S::inRange(notes, QuarterNotes(1), QuarterNotes(2.5)), {3, 4}},
        {"overlapping", S::overlapping(notes, {1}), {0, 1, 2}},
        {"overlapping a long note", S::overlapping(notes, {2}), {0, 1, 2, 3, 4}},
        {"touching is not overlapping", S::overlapping(notes, {3}), {2, 3, 4}},
        {"same pitch", S::samePitch(notes, {0}), {0, 3}},
        {"same pitch class", S::samePitchClass(notes, {3}), {0, 3, 5}},
        {"muted", S::muted(notes), {4}},
        {"top voice of the selection", S::topVoice(notes, {0, 1, 3}), {1, 3}},
        {"bottom voice of every note", S::bottomVoice(notes, {}), {0, 3, 4, 5}},
        {"keys clicked", S::pitches(notes, {60, 72, 99}), {0, 3, 5}},
        {"rubber band", S::inRect(notes, 60, 64, QuarterNotes(0.75), QuarterNotes(1.5)), {0, 3}},
        {"rubber band, ends excluded",
         S::inRect(notes, 0, 127, QuarterNotes(1), QuarterNotes(1.5)),
         {2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    // Top voice of a C major triad and a following note: the triad's G and the single note.
    const std::vector<PartNote> triadAndOne{makePartNote(64, 0, 1), makePartNote(60, 0, 1),
                                            makePartNote(67, 0, 1), makePartNote(62, 1, 1)};
    // An empty selection stands for the whole part here. The triad is stored out of pitch order,
    // so the voice has to be found by comparing pitches among notes of one start, not by taking
    // the first or last index.
    EXPECT_EQ(S::topVoice(triadAndOne, {}), (S{2, 3}));
    EXPECT_EQ(S::bottomVoice(triadAndOne, {0, 1, 2, 3}), (S{1, 3}));
    EXPECT_TRUE(S::topVoice({}, {}).empty());
}

TEST(NoteSelection, SamePositionWithinAPeriod) {
    using S = NoteSelection;
    std::vector<PartNote> notes;
    // The last two starts lie a hair below 3.5 and 4. Taken modulo 1 the latter gives about
    // 0.9999999, so positions have to be compared around the period: that is next to 0, not almost
    // a whole beat away.
    for (double start : {0.0, 0.5, 1.0, 1.5, 2.5, 2.75, 3.5 - 1e-8, 4.0 - 1e-7})
        notes.push_back(makePartNote(60, start, 0.25));
    // A note at 2.5 selected: every off-beat eighth; one a hair early still counts.
    EXPECT_EQ(S::samePosition(notes, {4}, QuarterNotes(1)), (S{1, 3, 4, 6}));
    // A note just before a beat counts as on it.
    EXPECT_EQ(S::samePosition(notes, {0}, QuarterNotes(1)), (S{0, 2, 7}));
    // 2.75 leaves 0.75 within the beat, which no other start shares, so the selected note comes
    // back alone.
    EXPECT_EQ(S::samePosition(notes, {5}, QuarterNotes(1)), (S{5}));
    // A period that is not positive defines no positions, so the selection returns untouched,
    // stray 99 included. NaN needs its own care, because every ordered comparison with it is false
    // and a plain test for period <= 0 would let it through.
    for (double period : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(S::samePosition(notes, {4, 99}, QuarterNotes(period)), (S{4, 99})) << "as given";
    EXPECT_TRUE(S::samePosition(notes, {}, QuarterNotes(1)).empty());
}

TEST(NoteSummary, NoteNames) {
    EXPECT_EQ(noteName(0), "C-1");
    EXPECT_EQ(noteName(11), "B-1");
    EXPECT_EQ(noteName(12), "C0");
    EXPECT_EQ(noteName(60), "C4");
    EXPECT_EQ(noteName(61), "C#4");
    EXPECT_EQ(noteName(70), "Bb4");
    EXPECT_EQ(noteName(127), "G9");
    // Spelling mixes sharps and flats: C# and F# but Eb, Ab and Bb. The octave is p / 12 - 1, so
    // 60 gives 5 - 1 = 4. Plain division and remainder are enough in this loop because p is not
    // negative.
    const char* classes[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    for (int p = 0; p <= 127; ++p)
        EXPECT_EQ(noteName(p), std::string(classes[p % 12]) + std::to_string(p / 12 - 1));
    // Below zero the octave needs division that rounds down. For -1 that gives -1 with remainder
    // 11, hence B and octave -2; C++ division would give 0 with remainder -1, an index outside the
    // name table.
    EXPECT_EQ(noteName(-1), "B-2");
    EXPECT_EQ(noteName(-12), "C-2");
    EXPECT_EQ(noteName(-13), "B-3");
    // The integer limits show that the arithmetic must not overflow: 2147483647 is 12 * 178956970
    // + 7, so G in octave 178956969.
    EXPECT_EQ(noteName(std::numeric_limits<int>::max()), "G178956969");
    EXPECT_EQ(noteName(std::numeric_limits<int>::min()), "E-178956972");
}

TEST(NoteSummary, Text) {
    const std::vector<PartNote> triad{makePartNote(60, 0, 1), makePartNote(64, 0, 1),
                                      makePartNote(67, 0, 1)};
    const std::vector<PartNote> arpeggio{makePartNote(60, 0, 1), makePartNote(64, 1, 1),
                                         makePartNote(67, 2, 1)};
    // The expected text is taken from ChordNamer itself, so both must agree on the name, and the
    // literal "C" further down fixes what that name is. The size is asserted because front() on an
    // empty vector is undefined.
    const auto named = ChordNamer::candidates({60, 64, 67}, 1);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(NoteSummary::text(triad, {0, 1, 2}), named.front().symbol.description());
    EXPECT_EQ(NoteSummary::text(triad, {0, 1, 2}), "C");
    // Same pitches as the triad, but each note ends where the next begins, so no moment has them
    // all sounding and the text falls back to a count.
    EXPECT_EQ(NoteSummary::text(arpeggio, {0, 1, 2}), "3 notes selected");
    // Two notes of one pitch class: the namer names nothing.
    const std::vector<PartNote> octave{makePartNote(60, 0, 1), makePartNote(72, 0, 1)};
    EXPECT_EQ(NoteSummary::text(octave, {0, 1}), "2 notes selected");
    // Notes that only touch do not sound together.
    const std::vector<PartNote> touching{makePartNote(60, 0, 1), makePartNote(64, 1, 1),
                                         makePartNote(67, 0, 1)};
    EXPECT_EQ(NoteSummary::text(touching, {0, 1, 2}), "3 notes selected");

    EXPECT_EQ(NoteSummary::text(triad, {1}), "1 note \u00B7 E4");
    EXPECT_EQ(NoteSummary::text(triad, {1, 7}), "1 note \u00B7 E4") << "stray indices ignored";
    EXPECT_EQ(NoteSummary::text({}, {}), "No notes");
    EXPECT_EQ(NoteSummary::text({}, {0}), "No notes");
    // With nothing validly selected the text counts the notes of the part and drops the word
    // "selected". A selection of only -1 is treated the same way, hence "3 notes" for the triad.
    EXPECT_EQ(NoteSummary::text({triad[0]}, {}), "1 note");
    EXPECT_EQ(NoteSummary::text(triad, {-1}), "3 notes");
}
