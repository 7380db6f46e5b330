// Numbers no caller should pass, and notes no file should hold: nothing crashes (the sanitizers
// watch), no NaN is turned into an integer, and each operation gives a defined result: a time
// value that is not finite reads as 0 (a position as the part's start, a change as none).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/editing/GridPosition.h"
#include "core/editing/NoteClip.h"
#include "core/editing/NoteDeletion.h"
#include "core/editing/NoteDrawing.h"
#include "core/editing/NoteMoves.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::NoteEditing;
using testsupport::makePartNote;
using testsupport::startsOf;
using testsupport::ticks;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double notFinite[] = {notANumber, inf, -inf};
constexpr auto minInt = std::numeric_limits<std::int64_t>::min();
constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();

// The notes span 1 to 2 and 2 to 2.5, together 1.5 quarters from the first start; many expected
// values below follow from these numbers.
const std::vector<PartNote> kNotes{makePartNote(60, 1, 1), makePartNote(64, 2, 0.5)};

// The least a result must hold: finite times, no start before the part and a length of at least
// one tick. Order, pitch and the part's end are not looked at, so tests that depend on those check
// them separately.
void expectWellFormed(const NoteEdit& r) {
    for (const auto& n : r.notes) {
        EXPECT_TRUE(std::isfinite(n.start.value()));
        EXPECT_TRUE(std::isfinite(n.length.value()));
        EXPECT_GE(n.start, QuarterNotes(0));
        EXPECT_GE(ticks(n.length.value()), 1);
    }
}

}  // namespace

// Passes each bad value through one time argument after another and compares with what 0 would
// give there. Where the exact result isn't spelled out, just the well-formed check applies.
TEST(HostileInput, TimeValuesThatAreNotFiniteReadAsZero) {
    for (double x : notFinite) {
        SCOPED_TRACE(x);
        // make() with both notes selected is the yardstick, since an edit that changes nothing
        // must still return the list in that form with its selection.
        const auto made = NoteEdit::make(kNotes, {true, true});
        EXPECT_EQ(nudge(kNotes, {0, 1}, QuarterNotes(x), QuarterNotes(8)), made) << "no change";
        EXPECT_EQ(move(kNotes, {0, 1}, 0, 0, 127, DragLimit::none, false, false, QuarterNotes(x),
                       QuarterNotes(x), QuarterNotes(8)),
                  made);
        // The earliest selected note goes to 0 and the other keeps its distance of one quarter.
        EXPECT_EQ(startsOf(moveTo(kNotes, {0, 1}, QuarterNotes(x), QuarterNotes(8)).notes),
                  (std::vector<double>{0, 1}));
        EXPECT_EQ(startsOf(setStart(kNotes, {0}, QuarterNotes(x)).notes),
                  (std::vector<double>{0, 2}));
        EXPECT_EQ(nudgeLength(kNotes, {0}, QuarterNotes(x), QuarterNotes(8)),
                  NoteEdit::make(kNotes, {true}));
        EXPECT_EQ(split(kNotes, {0, 1}, QuarterNotes(x)).notes.size(), 2u);
        EXPECT_EQ(
            startsOf(paste(kNotes, {}, false, QuarterNotes(1.5), QuarterNotes(x), QuarterNotes(8))
                         .notes),
            (std::vector<double>{1, 2}));
        EXPECT_EQ(repeatSelection(kNotes, {0}, 2, QuarterNotes(x), QuarterNotes(8)).notes.size(),
                  4u)
            << "copies at a step of 0";
        // The selection is empty, but the note being resized, index 0, comes out selected.
        EXPECT_EQ(resize(kNotes, {}, 0, Edge::end, ResizeMode::relative, QuarterNotes(x),
                         QuarterNotes(x), QuarterNotes(8)),
                  NoteEdit::make(kNotes, {true}));
        EXPECT_EQ(
            pencilNote({}, 60, kNotes[0], false, QuarterNotes(x), QuarterNotes(x), QuarterNotes(8))
                .notes[0]
                .start,
            QuarterNotes(0));
        EXPECT_EQ(brush({}, BrushPattern::single(QuarterNotes(0.5), 90), 60, QuarterNotes(x),
                        QuarterNotes(8))
                      .notes[0]
                      .start,
                  QuarterNotes(0));
        // The bad value is the factor here, not a time. Scaling by 0 would leave no length, so the
        // list comes back untouched.
        EXPECT_EQ(NoteTiming::stretch(kNotes, {0}, QuarterNotes(1), x, QuarterNotes(8)),
                  NoteEdit::unchanged(kNotes, {0}));
        expectWellFormed(NoteTiming::stretch(kNotes, {0}, QuarterNotes(x), 2, QuarterNotes(8)));
        expectWellFormed(NoteTiming::transform(
            kNotes, {0, 1}, NoteTiming::Transform::fixedLength(QuarterNotes(x)), QuarterNotes(8)));
        // With the range read as 0 to 1.5, the note at 1 goes and the one at 2 stays.
        EXPECT_EQ(deleteInside(kNotes, QuarterNotes(x), QuarterNotes(1.5)).notes.size(), 1u)
            << "from the part's start";

        // A part length that is not finite is an empty part.
        auto emptyPart =
            paste(kNotes, {}, false, QuarterNotes(1.5), QuarterNotes(0), QuarterNotes(x));
        // Nothing fits into a part of length 0, and both notes must be counted rather than vanish
        // unreported.
        EXPECT_EQ(emptyPart.dropped, 2);
        expectWellFormed(move(kNotes, {0, 1}, 0, 0, 127, DragLimit::none, false, false,
                              QuarterNotes(1), QuarterNotes(0), QuarterNotes(x)));
        expectWellFormed(apply(GateTime::legato(), kNotes, QuarterNotes(x)));
        expectWellFormed(pencilNote(kNotes, 60, kNotes[0], false, QuarterNotes(2),
                                    QuarterNotes(0.25), QuarterNotes(x)));
    }
}

TEST(HostileInput, StepsOfZero) {
    EXPECT_EQ(NoteTiming::transform(kNotes, {0, 1},
                                    NoteTiming::Transform::quantizeLength(QuarterNotes(0)),
                                    QuarterNotes(8)),
              NoteEdit::make(kNotes, {true, true}))
        << "no step to round to";
    auto stacked = repeatSelection(kNotes, {0}, 3, QuarterNotes(0), QuarterNotes(8));
    EXPECT_EQ(startsOf(stacked.notes), (std::vector<double>{1, 1, 1, 1, 2}));
    // A huge count with a step that never reaches the end makes the roll's largest count.
    for (const double step : {0.0, -0.5}) {
        // A trillion copies would exhaust memory. The count stops at maxRepeatCount and the rest
        // is reported as dropped, so made and dropped copies still add up to the number asked for.
        const auto many =
            repeatSelection(kNotes, {0}, 1'000'000'000'000, QuarterNotes(step), QuarterNotes(8));
        EXPECT_EQ(many.notes.size(), kNotes.size() + maxRepeatCount) << step;
        EXPECT_EQ(many.dropped, 1'000'000'000'000 - maxRepeatCount) << step;
    }
    // With no grid to round to, the step is the selection's own extent, from 1 to 2.5.
    EXPECT_DOUBLE_EQ(repeatStep(kNotes, {0, 1}, QuarterNotes(0)).value(), 1.5);
    // A span of 0 is raised to one tick, so that a pattern laid end to end still moves forward.
    EXPECT_EQ(BrushPattern({{QuarterNotes(0), QuarterNotes(0.5), 90}}, QuarterNotes(0)).span,
              QuarterNotes(1.0 / 960));
    EXPECT_EQ(BrushPattern::fromNotes(kNotes, QuarterNotes(0)).span, QuarterNotes(1.5));
    // 1.5 quarters are 1440 ticks: one beat of 960 and 480 divisions of a single tick.
    EXPECT_EQ(GridPosition(TimeSignature{4, 4}, QuarterNotes(0)).label(QuarterNotes(1.5)),
              "1 2 481 1");
    // 0.3 holds 19 whole steps of 1/64, the step used when neither grid nor step is given.
    EXPECT_EQ(snapPosition(QuarterNotes(0.3), QuarterNotes(0), QuarterNotes(0), QuarterNotes(0)),
              QuarterNotes(0.3 - std::fmod(0.3, 1.0 / 64)));
    EXPECT_EQ(nearestSwingPoint(QuarterNotes(0.3), QuarterNotes(0), 50), QuarterNotes(0.3));
}

TEST(HostileInput, FlamAndRangeAtTheIntegerLimits) {
    const std::vector<PartNote> chord{makePartNote(60, 1.98, 0.5), makePartNote(64, 2.01, 0.5),
                                      makePartNote(67, 2.02, 0.5)};
    const NoteSelection all{0, 1, 2};
    QuantizeSettings s;
    s.grid = QuantizeGrid::named("1/4");
    // Negating the smallest integer overflows, so minInt is tried next to minInt + 1, whose
    // negation just fits.
    for (auto flam : {minInt, maxInt, minInt + 1}) {
        s.flam = flam;
        auto r = apply(s, chord, all, QuarterNotes(8));
        expectWellFormed(r);
        // The first note of the order stays on the grid; the others are spread to the end.
        std::vector<std::int64_t> inTicks;
        for (const auto& n : r.notes)
            inTicks.push_back(ticks(n.start.value()));
        // All three notes quantize to 2 quarters, 1920 ticks. The part ends at 7680 and each note
        // is 480 long, so 7200 is the latest start that still lets it end inside. Just the starts
        // are compared, not which pitch stays first.
        EXPECT_EQ(inTicks, (std::vector<std::int64_t>{1920, 7200, 7200})) << flam;
    }
    s.flam = 0;
    // A positive range leaves notes near the grid alone and a negative one moves just those, so
    // the two integer limits mean move none and move all.
    s.range = maxInt;
    EXPECT_EQ(startsOf(apply(s, chord, all, QuarterNotes(8)).notes),
              startsOf(NoteEdit::make(chord, {}).notes))
        << "every note is within the range";
    s.range = minInt;
    for (const auto& n : apply(s, chord, all, QuarterNotes(8)).notes)
        EXPECT_EQ(n.start, QuarterNotes(2)) << "every note is caught";

    s.range = 0;
    s.strength = notANumber;
    s.swing = inf;
    // The note at 1.98 lands exactly on tick 1920, which takes full strength; anything less would
    // leave it short of the grid.
    EXPECT_EQ(ticks(apply(s, chord, all, QuarterNotes(8)).notes[0].start.value()), 1920)
        << "strength and swing that are not finite read as the defaults";
}

TEST(HostileInput, EmptyListsAndIndicesThatNameNoNote) {
    const std::vector<PartNote> none;
    // Just 0 can name a note, and only if the list has one. The others lie below and above each
    // list used here, out to both integer limits.
    const NoteSelection bad{minInt, -1, 0, 5, maxInt};
    // One call after another gets an empty list, where code that reads a first or last note, or
    // takes a minimum over the selection, has nothing to work on.
    const std::vector<NoteEdit> results{
        NoteEdit::deleteSelected(none, bad),
        deleteDuplicates(none),
        deleteUnselected(none, bad),
        paste(none, none, true, QuarterNotes(1), QuarterNotes(0), QuarterNotes(4)),
        repeatSelection(none, bad, 3, QuarterNotes(1), QuarterNotes(4)),
        move(none, bad, 1, 0, 127, DragLimit::none, true, false, QuarterNotes(1), QuarterNotes(0),
             QuarterNotes(4)),
        transpose(none, bad, 3),
        nudge(none, bad, QuarterNotes(1), QuarterNotes(4)),
        nudgeLength(none, bad, QuarterNotes(1), QuarterNotes(4)),
        moveTo(none, bad, QuarterNotes(1), QuarterNotes(4)),
        setStart(none, bad, QuarterNotes(1)),
        setEnd(none, bad, QuarterNotes(1), QuarterNotes(4)),
        shuffle(none, bad, true, QuarterNotes(4)),
        resize(none, bad, -1, Edge::end, ResizeMode::relative, QuarterNotes(1), QuarterNotes(0),
               QuarterNotes(4)),
        split(none, bad, QuarterNotes(1)),
        join(none, bad),
        toggleMute(none, bad, minInt),
        brush(none, BrushPattern{}, 60, QuarterNotes(0), QuarterNotes(4)),
        NoteTiming::transform(none, bad, NoteTiming::Transform::halfSpeed(), QuarterNotes(4)),
        NoteTiming::stretch(none, bad, QuarterNotes(0), 2, QuarterNotes(4)),
        NoteTiming::legato(none, bad, NoteTiming::Scope::following, true),
        NoteTiming::removeOverlaps(none, bad, NoteTiming::Scope::repeated),
        apply(GateTime::legato(), none, QuarterNotes(4)),
        apply(QuantizeSettings{QuantizeGrid::named("1/8"), 100, 50, 0, 5, true}, none, bad,
              QuarterNotes(4)),
    };
    for (const auto& r : results)
        EXPECT_TRUE(r.notes.empty());
    EXPECT_FALSE(NoteClip::copy(none, bad));
    // With nothing selected there is no extent to measure, so one grid step is the answer.
    EXPECT_EQ(repeatStep(none, bad, QuarterNotes(0.25)), QuarterNotes(0.25));
    EXPECT_EQ(sortNotes(none, -1).tracked, -1);
    EXPECT_EQ(noteAt(none, 60, QuarterNotes(0)), std::nullopt);
    EXPECT_TRUE(removeNote(none, minInt).empty());
    EXPECT_TRUE(
        moveNote(none, -1, 0, 0, 127, QuarterNotes(0), QuarterNotes(0), QuarterNotes(4)).empty());
    EXPECT_TRUE(
        setNoteLength(none, minInt, QuarterNotes(1), QuarterNotes(0), QuarterNotes(4)).empty());
    EXPECT_TRUE(BrushPattern::fromNotes(none, QuarterNotes(0.5)).hits.empty());

    // Indices that name no note, on a list that has notes.
    EXPECT_EQ(resize(kNotes, bad, minInt, Edge::start, ResizeMode::sameEnd, QuarterNotes(1),
                     QuarterNotes(0), QuarterNotes(4)),
              NoteEdit::unchanged(kNotes, bad));
    EXPECT_EQ(toggleMute(kNotes, bad, -1), NoteEdit::unchanged(kNotes, bad));
    EXPECT_EQ(
        moveNote(kNotes, maxInt, 1, 0, 127, QuarterNotes(1), QuarterNotes(0), QuarterNotes(4)),
        kNotes);
    // Note 0 moves from 1 to 2 and still comes first beside the other note there; the four bad
    // indices are gone from the result.
    EXPECT_EQ(nudge(kNotes, bad, QuarterNotes(1), QuarterNotes(4)).selection, (NoteSelection{0}))
        << "only index 0 is valid";
}

TEST(HostileInput, NotesNoFileShouldHold) {
    // Each note breaks a different rule: a pitch past 127, a NaN start, an endless length, both
    // times unusable, and a start of 1e308, which is finite but too large for a tick count.
    std::vector<PartNote> odd{makePartNote(255, 1, 1), makePartNote(60, notANumber, 1),
                              makePartNote(61, 2, inf), makePartNote(62, -inf, notANumber),
                              makePartNote(63, 1e308, 1)};
    odd[0].quantizeOffset = QuarterNotes(notANumber);
    odd[0].gateOffset = -QuarterNotes(inf);
    auto r = NoteEdit::make(odd, {true, false, true, false, true});
    expectWellFormed(r);
    ASSERT_EQ(r.notes.size(), odd.size());
    // 60, 62 and 63 share start 0, then 255 follows at 1 as 127, and 61 at 2.
    EXPECT_EQ(testsupport::pitchesOf(r.notes), (std::vector<int>{60, 62, 63, 127, 61}))
        << "the starts that are not finite read as 0; a pitch past 127 comes out as 127";
    // The flags were given by old index; three were set, so three notes are still selected after
    // the sort.
    EXPECT_EQ(r.selection.size(), 3u);
    // Every operation sorts and groups such lists without breaking its order.
    NoteSelection all{0, 1, 2, 3, 4};
    expectWellFormed(deleteDuplicates(odd));
    expectWellFormed(NoteTiming::legato(odd, all, NoteTiming::Scope::following, false));
    expectWellFormed(apply(GateTime::legato(), odd, QuarterNotes(8)));
    QuantizeSettings q{QuantizeGrid::named("1/8"), 100, 50, 10, 10, true};
    expectWellFormed(apply(q, odd, all, QuarterNotes(8)));
    // This gets the raw list, not the result of make(). Comparing NaN starts directly would give
    // no consistent order, and sorting by such a comparison is undefined behaviour.
    EXPECT_EQ(sortNotes(odd, 1).notes.size(), odd.size());
}
