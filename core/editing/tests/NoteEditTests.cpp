/*
 * Checks operations that take a list of notes with a selection of indices and return an edited
 * list: building results on the tick grid, deleting by rule, copying, pasting, repeating, sorting
 * and finding notes. Many of them return a NoteEdit, which holds the notes, the selection as
 * indices into those same notes, and a count of notes that were dropped. Because a result may be
 * reordered, the selection has to be renumbered along with it, and several tests check just that.
 * Indices that name no note are ignored throughout the selection tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/editing/NoteClip.h"
#include "core/editing/NoteDeletion.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::makePartNote;
using testsupport::startsOf;
using testsupport::tick;

TEST(NoteEdit, MakesResultsOnTheTickGrid) {
    // Starting at -0.25 with a length of 1, the note ends at 0.75. Moving the start to 0 has to
    // shorten it by 0.25, or its end would shift later.
    auto r = NoteEdit::make({makePartNote(60, -0.25, 1), makePartNote(62, 2, 0)}, {});
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].start, QuarterNotes(0.0));
    EXPECT_EQ(r.notes[0].length, QuarterNotes(0.75)) << "a note before 0 keeps its end";
    EXPECT_EQ(r.notes[1].length, QuarterNotes(tick)) << "a zero length becomes one tick";
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(NoteEdit::make({}, {}, 3).dropped, 3) << "dropped passes through";
}

TEST(NoteEdit, OrdersByStartPitchAndInputPlaceWithTheSelectionFollowing) {
    std::vector<PartNote> notes{makePartNote(64, 1, 1, 10), makePartNote(60, 1, 1, 20),
                                makePartNote(60, 1, 1, 30), makePartNote(50, 0.5, 1, 40)};
    // The flags may be fewer than the notes, and a note without a flag is unselected. The third
    // note, velocity 30, lands at index 2, behind its twin of velocity 20, because equal notes
    // keep their input order.
    auto r = NoteEdit::make(notes, {false, false, true});
    std::vector<int> velocities;
    for (const auto& n : r.notes)
        velocities.push_back(n.velocity);
    EXPECT_EQ(velocities, (std::vector<int>{40, 20, 30, 10}));
    EXPECT_EQ(r.selection, (NoteSelection{2})) << "the selected twin of equal start and pitch";
}

// Whether the notes arrive in order or not, the result is that of rounding every note and
// sorting the list stably by start and pitch, the flags following their notes.
TEST(NoteEdit, MakeMatchesAStableSortOfTheRoundedNotes) {
    struct Case {
        const char* what;
        std::vector<PartNote> notes;
        std::vector<bool> selected;
    };
    // Cases cover input already in order and input that needs sorting, with flag lists shorter and
    // longer than the notes. In the rounding case 1 + 1e-5 is under a hundredth of a tick past 1,
    // so both starts become 1 and pitch decides: 60 moves ahead of 64, although the raw starts
    // were in order.
    const Case cases[] = {
        {"no notes", {}, {true}},
        {"in order",
         {makePartNote(60, 0, 1), makePartNote(62, 1, 1), makePartNote(61, 2, 1)},
         {false, true, true}},
        {"twins of a pitch at one start, the second selected",
         {makePartNote(60, 1, 1, 10), makePartNote(60, 1, 2, 20), makePartNote(60, 1, 1, 30)},
         {false, true}},
        {"one start, pitches falling",
         {makePartNote(67, 1, 1), makePartNote(64, 1, 1), makePartNote(60, 1, 1)},
         {true, false, false}},
        {"reversed with twins",
         {makePartNote(60, 3, 1, 1), makePartNote(60, 2, 1, 2), makePartNote(60, 2, 1, 3),
          makePartNote(60, 0, 1, 4)},
         {false, false, true, true}},
        {"last note belongs first",
         {makePartNote(60, 1, 1), makePartNote(61, 2, 1), makePartNote(59, 0.5, 1)},
         {true, false, true, true}},
        {"in order until rounding joins two starts",
         {makePartNote(64, 1, 1), makePartNote(60, 1 + 1e-5, 1)},
         {true}},
        {"a start before 0 rounds to the first",
         {makePartNote(62, 0, 1), makePartNote(60, -1, 2)},
         {false, true}},
    };
    for (const auto& c : cases) {
        // Each flag is paired with its note before sorting, so it travels with it. Rounding comes
        // before the sort because it can make starts equal and so change the order.
        std::vector<std::pair<PartNote, bool>> expected;
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            expected.emplace_back(c.notes[i].roundedToTicks(),
                                  i < c.selected.size() && c.selected[i]);
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            if (a.first.start != b.first.start) return a.first.start < b.first.start;
            return a.first.pitch < b.first.pitch;
        });
        NoteEdit want;
        for (const auto& [note, flagged] : expected) {
            // Inserted before the note is appended, so the list's size is the index the note is
            // about to get.
            if (flagged) want.selection.insert(static_cast<std::int64_t>(want.notes.size()));
            want.notes.push_back(note);
        }
        EXPECT_EQ(NoteEdit::make(c.notes, c.selected), want) << c.what;
    }
}

TEST(NoteEdit, SelectionFunctionsIgnoreIndicesThatNameNoNote) {
    std::vector<PartNote> notes(3, makePartNote(60, 0, 1));
    // Holds the values just outside a list of three, -1 and 3, and the extremes of the type.
    // Comparing them only after a conversion to an unsigned or narrower type could turn a bad
    // index into a valid one.
    const NoteSelection selection{INT64_MIN, -1, 0, 2, 3, INT64_MAX};
    EXPECT_EQ(NoteEditing::selectedIndices(selection, notes), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(NoteEditing::selectionFlags(selection, 3), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(NoteEditing::selectionFlags(selection, 0).empty());
}

TEST(NoteEdit, DeletesTheSelectedNotes) {
    std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(61, 1, 1),
                                makePartNote(62, 2, 1)};
    auto r = NoteEdit::deleteSelected(notes, {1, -4, 9});
    EXPECT_EQ(testsupport::pitchesOf(r.notes), (std::vector<int>{60, 62}));
    EXPECT_TRUE(r.selection.empty());
}

TEST(NoteEdit, DeletesByRule) {
    struct Case {
        const char* what;
        NoteEdit result;
        std::vector<double> starts;
    };
    std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(60, 1, 1),
                                makePartNote(60, 2, 1), makePartNote(60, 3, 1)};
    // The ranges include their start and exclude their end: inside 1 to 3 takes the notes at 1 and
    // 2 and leaves the one at 3. Deleting after 3 takes a note that starts exactly there. The last
    // row shows a small tolerance, as a limit 5e-10 past the note still removes it.
    const Case cases[] = {
        {"inside 1 ..< 3",
         NoteEditing::deleteInside(notes, QuarterNotes(1), QuarterNotes(3)),
         {0, 3}},
        {"outside 1 ..< 3",
         NoteEditing::deleteOutside(notes, QuarterNotes(1), QuarterNotes(3)),
         {1, 2}},
        {"after 3", NoteEditing::deleteAfter(notes, QuarterNotes(3)), {0, 1, 2}},
        {"after a hair past 3",
         NoteEditing::deleteAfter(notes, QuarterNotes(3 + 5e-10)),
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startsOf(c.result.notes), c.starts) << c.what;
        EXPECT_TRUE(c.result.selection.empty()) << c.what;
    }
}

TEST(NoteEdit, DeletesDuplicatesWithinAMillionthOfAQuarter) {
    // Starts are compared before rounding. 2e-6 of a quarter is about 0.002 tick, so on the tick
    // grid the last note would share a start with the first and be removed as well. 62 stays
    // because its pitch differs.
    std::vector<PartNote> notes{makePartNote(60, 1, 2, 90), makePartNote(60, 1 + 5e-7, 1, 30),
                                makePartNote(62, 1, 1), makePartNote(60, 1 - 2e-6, 1)};
    auto r = NoteEditing::deleteDuplicates(notes);
    ASSERT_EQ(r.notes.size(), 3u) << "the second of the close pair goes; 2e-6 apart stays";
    EXPECT_EQ(r.notes[0].velocity, 90) << "the first of a group stays, whatever it holds";
}

TEST(NoteEdit, DeleteUnselectedClearsTheSelectionsSpan) {
    std::vector<PartNote> notes{makePartNote(60, 1, 2), makePartNote(61, 2, 1),
                                makePartNote(62, 3, 1), makePartNote(63, 0.5, 1)};
    // The selected note spans 1 to 3, and only unselected notes that start inside are removed. 61
    // at 2 goes, while 63 stays because it starts at 0.5, though it sounds into the span. 63 sorts
    // first, which moves the selected note to index 1.
    auto r = NoteEditing::deleteUnselected(notes, {0});
    EXPECT_EQ(testsupport::pitchesOf(r.notes), (std::vector<int>{63, 60, 62}))
        << "a note starting exactly at the selection's end stays";
    EXPECT_EQ(r.selection, (NoteSelection{1}));

    // Index 7 names no note, so there is no span to clear and nothing is deleted.
    auto unchanged = NoteEditing::deleteUnselected(notes, {7});
    EXPECT_EQ(unchanged, NoteEdit::unchanged(notes, {7}));
}

TEST(NoteClip, CopiesTheSelectionFromItsEarliestStart) {
    std::vector<PartNote> notes{makePartNote(60, 2.5, 1), makePartNote(61, 1.25, 0.5),
                                makePartNote(62, 9, 1)};
    // Starts are shifted by the earliest selected one, 1.25, and the notes keep their list order,
    // so the clip begins with 1.25 and not 0. The span runs to the latest end: 3.5 - 1.25 = 2.25.
    // The unselected note at 9 has no effect on it.
    auto clip = NoteClip::copy(notes, {0, 1, 5});
    ASSERT_TRUE(clip);
    EXPECT_EQ(startsOf(clip->notes), (std::vector<double>{1.25, 0}));
    EXPECT_EQ(clip->span, QuarterNotes(2.25));
    EXPECT_FALSE(NoteClip::copy(notes, {}));
    EXPECT_FALSE(NoteClip::copy(notes, {-1, 3})) << "indices outside the list";
}

TEST(NoteClip, PastesCutAtThePartsEnd) {
    std::vector<PartNote> clip{makePartNote(60, 0, 2), makePartNote(61, 0.5, 0.001)};
    std::vector<PartNote> existing{makePartNote(50, 0, 1)};
    // The arguments after the replace flag are the clip's span, the paste position and the part's
    // length. The second note would start at 3.5 + 0.5 = 4, the part's end, so it is dropped, not
    // cut to nothing.
    auto r = NoteEditing::paste(clip, existing, false, QuarterNotes(2), QuarterNotes(3.5),
                                QuarterNotes(4));
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[1].start, QuarterNotes(3.5));
    EXPECT_EQ(r.notes[1].length, QuarterNotes(0.5)) << "cut at the part's end";
    EXPECT_EQ(r.dropped, 1) << "the note that would start at 4.0";
    EXPECT_EQ(r.selection, (NoteSelection{1}));

    auto shortOne =
        NoteEditing::paste(clip, {}, false, QuarterNotes(2), QuarterNotes(3.99), QuarterNotes(4));
    // Only 0.01 of a quarter is left in the part, less than 1/64, about 0.0156. The minimum wins
    // over the cut, so the note gets 15 ticks.
    EXPECT_EQ(shortOne.notes[0].length, QuarterNotes(std::round(960.0 / 64) / 960))
        << "never shorter than 1/64";
}

TEST(NoteClip, PasteReplaceClearsTheClipsSpan) {
    std::vector<PartNote> existing{makePartNote(50, 1, 1), makePartNote(51, 3, 1),
                                   makePartNote(52, 0.5, 1)};
    // The cleared range is the clip's span of 2 from position 1, not the 0.5 its one note lasts.
    // 50 at 1 is removed and 51 at 3, the range's end, stays. 52 overlaps the range but starts
    // before it, so it stays too.
    auto r = NoteEditing::paste({makePartNote(70, 0, 0.5)}, existing, true, QuarterNotes(2),
                                QuarterNotes(1), QuarterNotes(8));
    EXPECT_EQ(testsupport::pitchesOf(r.notes), (std::vector<int>{52, 70, 51}));
    EXPECT_EQ(r.selection, (NoteSelection{1}));
}

TEST(NoteClip, RepeatsTheSelection) {
    std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(62, 0.5, 1)};
    auto once = NoteEditing::repeatSelection(notes, {0}, 0, QuarterNotes(1), QuarterNotes(8));
    EXPECT_EQ(startsOf(once.notes), (std::vector<double>{0, 0.5, 1})) << "count 0 makes one copy";
    EXPECT_EQ(once.selection, (NoteSelection{2}));

    // Copies are one step of 1 apart. Copies 1 and 2 start at 1, 1.5, 2 and 2.5, while later ones
    // start at or past the part's end at 3. Only the copies are selected, not the originals at
    // indices 0 and 1.
    auto many = NoteEditing::repeatSelection(notes, {0, 1}, 5, QuarterNotes(1), QuarterNotes(3));
    EXPECT_EQ(startsOf(many.notes), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5}));
    EXPECT_EQ(many.selection, (NoteSelection{2, 3, 4, 5}));
    EXPECT_EQ(many.dropped, 6) << "copies 3 to 5 of both notes";
    EXPECT_EQ(many.notes[5].length, QuarterNotes(0.5)) << "cut at the end";

    // Nearly twice INT64_MAX notes fall outside the part, so the count stops at the largest value.
    // A loop over every copy would never finish in practice, so the dropped ones have to be
    // counted without visiting them.
    auto endless =
        NoteEditing::repeatSelection(notes, {0, 1}, INT64_MAX, QuarterNotes(1), QuarterNotes(3));
    EXPECT_EQ(endless.notes.size(), 6u);
    EXPECT_EQ(endless.dropped, INT64_MAX) << "counted without overflowing";

    auto none = NoteEditing::repeatSelection(notes, {-2}, 3, QuarterNotes(1), QuarterNotes(8));
    EXPECT_EQ(none.notes.size(), 2u);
    EXPECT_TRUE(none.selection.empty());
}

TEST(NoteClip, RepeatStepRoundsTheSpanUpToTheGrid) {
    std::vector<PartNote> notes{makePartNote(60, 1, 1.0000000001), makePartNote(61, 1, 0.3)};
    // A length a hair over 1 counts as 1 and doesn't take another grid step to 1.25. A real excess
    // rounds up, 0.3 to 0.5. With a grid of 0 the span is used as it is, and with nothing selected
    // the step is the grid itself.
    EXPECT_EQ(NoteEditing::repeatStep(notes, {0}, QuarterNotes(0.25)), QuarterNotes(1.0));
    EXPECT_EQ(NoteEditing::repeatStep(notes, {1}, QuarterNotes(0.25)), QuarterNotes(0.5));
    EXPECT_DOUBLE_EQ(NoteEditing::repeatStep(notes, {1}, QuarterNotes(0)).value(), 0.3);
    EXPECT_EQ(NoteEditing::repeatStep(notes, {}, QuarterNotes(0.5)), QuarterNotes(0.5));
}

TEST(NoteEditing, SortsTrackingOneNote) {
    std::vector<PartNote> notes{makePartNote(60, 2, 1), makePartNote(60, 1.0001, 1),
                                makePartNote(59, 2, 1)};
    // The note followed is 60 at 2. 1.0001 sorts ahead of it, and so does 59, which shares its
    // start but has a lower pitch, so it ends at index 2. An index that names no note comes back
    // unchanged, so a caller may pass one.
    auto sorted = NoteEditing::sortNotes(notes, 0);
    EXPECT_EQ(startsOf(sorted.notes), (std::vector<double>{1.0001, 2, 2})) << "not rounded";
    EXPECT_EQ(sorted.tracked, 2);
    EXPECT_EQ(NoteEditing::sortNotes(notes, -3).tracked, -3);
    EXPECT_EQ(NoteEditing::sortNotes(notes, 3).tracked, 3);
}

TEST(NoteEditing, FindsAndRemovesOneNote) {
    std::vector<PartNote> notes{makePartNote(60, 0, 2), makePartNote(60, 1, 1),
                                makePartNote(62, 1, 1)};
    // Both notes of pitch 60 cover 1.5, and the later in the list wins. At 0.5 just the first is
    // sounding. Both end at 2, and a note's end doesn't belong to it, so there is no match.
    EXPECT_EQ(NoteEditing::noteAt(notes, 60, QuarterNotes(1.5)), 1u) << "the last in list order";
    EXPECT_EQ(NoteEditing::noteAt(notes, 60, QuarterNotes(0.5)), 0u);
    EXPECT_EQ(NoteEditing::noteAt(notes, 60, QuarterNotes(2)), std::nullopt)
        << "the end is not inside";
    EXPECT_EQ(NoteEditing::noteAt(notes, 61, QuarterNotes(1)), std::nullopt);

    EXPECT_EQ(NoteEditing::removeNote(notes, 1).size(), 2u);
    // An index before the list or one past its end removes nothing and gives back an equal list.
    EXPECT_EQ(NoteEditing::removeNote(notes, -1), notes);
    EXPECT_EQ(NoteEditing::removeNote(notes, 3), notes);
}
