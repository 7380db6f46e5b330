// Every operation that returns a NoteEdit, over seeded random note lists and selections: the
// result is on the tick grid and in order, moved notes stay inside the part where the
// operation promises it, and the selection names the notes it should.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "core/editing/NoteClip.h"
#include "core/editing/NoteDeletion.h"
#include "core/editing/NoteDrawing.h"
#include "core/editing/NoteMoves.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::ticks;

namespace {

using Tags = std::multiset<std::int64_t>;
// Input tags count up from 0, so -1 cannot collide with one.
constexpr std::int64_t untagged = -1;

// One random situation: notes tagged with their input place (in the velocity offset, which no
// operation here changes), a selection with indices that name no note, a part length.
struct Situation {
    // Built in random order and off the tick grid, so order and grid in a result are the
    // operation's own work.
    std::vector<PartNote> notes;
    NoteSelection selection;
    QuarterNotes partLength{4};
    // Not owned: it points to the caller's generator, which must outlive this and any copy. The
    // const methods below advance it, so each draw shifts all later ones.
    std::mt19937_64* random = nullptr;

    double uniform(double low, double high) const {
        return std::uniform_real_distribution<double>(low, high)(*random);
    }
    // Both ends are included, unlike the upper end of uniform, so an array index needs size - 1 as
    // its high.
    std::int64_t between(std::int64_t low, std::int64_t high) const {
        return std::uniform_int_distribution<std::int64_t>(low, high)(*random);
    }
    bool chance(double p) const { return uniform(0, 1) < p; }

    // Drops the indices that name no note. The expected tags below all start from this answer.
    std::vector<std::size_t> valid() const {
        return NoteEditing::selectedIndices(selection, notes);
    }
    // An index can stand for a tag because randomSituation stores each note's index as its tag.
    Tags validTags() const {
        Tags out;
        for (auto i : valid())
            out.insert(static_cast<std::int64_t>(i));
        return out;
    }
    Tags allTags() const {
        Tags out;
        for (std::size_t i = 0; i < notes.size(); ++i)
            out.insert(static_cast<std::int64_t>(i));
        return out;
    }
    // The complement over the input, for the notes an operation should leave unselected.
    Tags tagsExcept(const Tags& gone) const {
        Tags out;
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (!gone.count(static_cast<std::int64_t>(i))) out.insert(static_cast<std::int64_t>(i));
        return out;
    }
    // One time in ten, and whenever there are no notes, gives an index just outside the list. With
    // 5 notes that is -1 or 5, otherwise 0 to 4.
    std::int64_t anyIndex() const {
        if (notes.empty() || chance(0.1)) return chance(0.5) ? -1 : std::int64_t(notes.size());
        return between(0, std::int64_t(notes.size()) - 1);
    }
};

// Draws one input, deliberately including values an operation has to repair. The order of the
// draws belongs to the seed: adding or moving one changes every later situation value.
Situation randomSituation(std::mt19937_64& random) {
    Situation s;
    s.random = &random;
    // A part of 0.25 is shorter than most drawn notes, which brings out the cases where nothing
    // can fit.
    const double lengths[] = {1, 4, 7.5, 16, 0.25};
    s.partLength = QuarterNotes(lengths[s.between(0, 4)]);
    // 0 is possible, so every operation also meets an empty list.
    const auto count = s.between(0, 14);
    for (std::int64_t i = 0; i < count; ++i) {
        PartNote n;
        // One note in ten may have a pitch up to 255, past the 127 that checkResult allows, and a
        // few crowd the top where an upward move is clamped.
        n.pitch = static_cast<std::uint8_t>(s.chance(0.1)   ? s.between(0, 255)
                                            : s.chance(0.1) ? s.between(120, 127)
                                                            : s.between(40, 90));
        // Mostly inside the part; some before it or past its end.
        n.start = QuarterNotes(s.chance(0.85) ? s.uniform(0, s.partLength.value())
                                              : s.uniform(-0.5, s.partLength.value() + 1));
        // Lengths of 0 and below one tick (0.001 * 960 = 0.96) must come back as at least one
        // tick.
        n.length = QuarterNotes(s.chance(0.1) ? 0.0 : s.uniform(0.001, 2.5));
        n.velocity = static_cast<std::uint8_t>(s.between(1, 127));
        if (s.chance(0.3)) n.quantizeOffset = QuarterNotes(s.uniform(-0.2, 0.2));
        if (s.chance(0.3)) n.gateOffset = QuarterNotes(s.uniform(-0.2, 0.5));
        // The tag travels with the note through sorting and copying, which is how a result is
        // matched to its input.
        n.velocityOffset = i;
        s.notes.push_back(n);
    }
    for (std::int64_t i = 0; i < count; ++i)
        if (s.chance(0.5)) s.selection.insert(i);
    // Adds -1 to -4 here, and count to count + 3 below; neither range names a note.
    if (s.chance(0.3)) s.selection.insert(-1 - s.between(0, 3));
    if (s.chance(0.3)) s.selection.insert(count + s.between(0, 3));
    return s;
}

// A note an operation creates from scratch has no velocity offset and reads as untagged; a copy
// keeps the tag of its source.
std::int64_t tagOf(const PartNote& n) {
    return n.velocityOffset.value_or(untagged);
}

// What one operation promises about its result.
struct Promise {
    // exactly compares the tags with their counts, sameTags ignores how often a tag occurs, and
    // within lets selected notes be missing or repeated but allows no foreign tag.
    enum class Selected { exactly, sameTags, within } selectedRule = Selected::exactly;
    Tags selected;    // the tags of the selected notes (untagged for new notes)
    Tags unselected;  // the tags of the other notes
    // Applies to the selected notes only; the others may already hang past the end in the input.
    bool checkInside = false;
    // Notes that may end past the part: the Parts' exceptions, per operation.
    std::function<bool(const PartNote& result)> mayPassTheEnd;
    bool mayReturnInput = false;  // "returns its input unchanged" when nothing is selected
};

// The defaults are the strict ones where the input may not come back unchanged. An empty
// mayPassTheEnd means no exceptions, and it has an effect only with checkInside.
Promise expect(Promise::Selected rule, Tags selected, Tags unselected, bool checkInside = false,
               std::function<bool(const PartNote&)> mayPassTheEnd = {},
               bool mayReturnInput = false) {
    Promise p;
    p.selectedRule = rule;
    p.selected = std::move(selected);
    p.unselected = std::move(unselected);
    p.checkInside = checkInside;
    p.mayPassTheEnd = std::move(mayPassTheEnd);
    p.mayReturnInput = mayReturnInput;
    return p;
}

// Applies the rules common to all operations to each note, sorts the tags into selected and
// unselected on the way, then compares both sets with the promise.
void checkResult(const std::string& what, const Situation& s, const NoteEdit& r, const Promise& p) {
    SCOPED_TRACE(what);
    // Must come first: an untouched input is usually unsorted and off the grid, so it would fail
    // the checks below.
    if (p.mayReturnInput && r == NoteEdit::unchanged(s.notes, s.selection)) return;
    const std::int64_t endTick = ticks(s.partLength.value());
    Tags selected, unselected;
    for (std::size_t i = 0; i < r.notes.size(); ++i) {
        const auto& n = r.notes[i];
        // On the grid: exactly some whole number of ticks divided by 960.
        const double startTicks = std::round(n.start.value() * 960);
        const double lengthTicks = std::round(n.length.value() * 960);
        // Compared exactly, not nearly. A start of 0.3001 gives 288.096 ticks, rounds to 288, and
        // 288 / 960 is 0.3, so it fails.
        EXPECT_EQ(n.start.value(), startTicks / 960) << "start on the tick grid, note " << i;
        EXPECT_EQ(n.length.value(), lengthTicks / 960) << "length on the tick grid, note " << i;
        EXPECT_GE(n.start, QuarterNotes(0)) << i;
        EXPECT_GE(lengthTicks, 1) << i;
        EXPECT_LE(n.pitch, 127) << i;
        if (i > 0) {
            const auto& before = r.notes[i - 1];
            // Ordered by start, then by pitch; two notes equal in both are allowed.
            EXPECT_TRUE(before.start < n.start ||
                        (before.start == n.start && before.pitch <= n.pitch))
                << "in order at " << i;
        }
        const bool isSelected = r.selection.count(static_cast<std::int64_t>(i)) > 0;
        (isSelected ? selected : unselected).insert(tagOf(n));
        if (p.checkInside && isSelected && !(p.mayPassTheEnd && p.mayPassTheEnd(n))) {
            // Added first and then turned into ticks, so a rounding error in the last bit of the
            // sum does not count as passing the end.
            EXPECT_LE(ticks((n.start + n.length).value()), endTick)
                << "note " << i << " (tag " << tagOf(n) << ") ends inside the part";
        }
    }
    // The input selection may hold stray indices, the result's may not.
    for (auto index : r.selection)
        EXPECT_TRUE(index >= 0 && index < std::int64_t(r.notes.size())) << index;
    switch (p.selectedRule) {
        case Promise::Selected::exactly:
            EXPECT_EQ(selected, p.selected);
            break;
        case Promise::Selected::sameTags:
            // As sets, two pieces of one note count once.
            EXPECT_EQ(std::set<std::int64_t>(selected.begin(), selected.end()),
                      std::set<std::int64_t>(p.selected.begin(), p.selected.end()));
            break;
        case Promise::Selected::within:
            for (auto tag : selected)
                EXPECT_TRUE(p.selected.count(tag)) << "tag " << tag << " selected";
            break;
    }
    // Exact under each rule: an unselected note that is lost, doubled or wrongly selected shows up
    // here.
    EXPECT_EQ(unselected, p.unselected);
}

// The selection's extent in the input, for the group-longer-than-the-part exception.
bool groupLongerThanPart(const Situation& s) {
    const auto v = s.valid();
    // Needed before v.front() below, and an empty selection has no extent.
    if (v.empty()) return false;
    QuarterNotes first = s.notes[v.front()].start, last = first;
    for (auto i : v) {
        first = std::min(first, s.notes[i].start);
        last = std::max(last, s.notes[i].start + s.notes[i].length);
    }
    // A selection from 0.2 to 1.5 is 1.3 long and cannot fit a part of 1 at any shift, so its last
    // notes may pass the end.
    return last - first > s.partLength;
}

// In a part of 4 this begins at 3.984375. From there a note of the minimum length already reaches
// past the end.
bool startsInTheLastSixtyFourth(const Situation& s, const PartNote& n) {
    return n.start >= s.partLength - NoteEditing::minimumLength;
}

// Finds the input note through the tag, so the answer is about the note before the operation. New
// notes are untagged and give false.
bool inputPastTheEnd(const Situation& s, const PartNote& n) {
    const auto tag = tagOf(n);
    if (tag < 0 || tag >= std::int64_t(s.notes.size())) return false;
    const auto& in = s.notes[static_cast<std::size_t>(tag)];
    return in.start + in.length > s.partLength;
}

using Selected = Promise::Selected;

// What every operation is checked against: the situation's tags, the notes that may end past
// the part, and one grid, change and position drawn for the whole situation.
struct Operations {
    explicit Operations(const Situation& situation);

    // Declared first because members are initialised in declaration order: valid, all and others
    // are computed from it, and others also from valid. The situation must outlive this object.
    const Situation& s;
    const std::vector<PartNote>& notes;
    const NoteSelection& sel;
    const QuarterNotes L;
    const Tags valid;
    const Tags all;
    const Tags others;
    std::function<bool(const PartNote&)> nearEnd;
    std::function<bool(const PartNote&)> nearEndOrPast;
    std::function<bool(const PartNote&)> groupMove;
    double grid = 0;
    double change = 0;
    double position = 0;
    // The same notes stay selected and none is added or lost; the end of the part is not checked.
    Promise keepsSelection;
    Promise inside;

    // The operations in groups, each checked against what it promises.
    void checkMakingAndDeleting() const;
    void checkPastingAndRepeating() const;
    void checkMovingAndResizing() const;
    void checkSplittingMutingAndDrawing() const;
    void checkTimingGatesAndQuantizing() const;
};

Operations::Operations(const Situation& situation)
    : s(situation),
      notes(situation.notes),
      sel(situation.selection),
      L(situation.partLength),
      valid(s.validTags()),
      all(s.allTags()),
      others(s.tagsExcept(valid)) {
    nearEnd = [&situation](const PartNote& n) { return startsInTheLastSixtyFourth(situation, n); };
    // For operations that may leave a note alone, so one that hung past the end before may still
    // do so.
    nearEndOrPast = [&situation](const PartNote& n) {
        return startsInTheLastSixtyFourth(situation, n) || inputPastTheEnd(situation, n);
    };
    // Operations that shift a group by one amount cannot shorten it, so a group longer than the
    // part excuses all its notes.
    groupMove = [&situation](const PartNote& n) {
        return groupLongerThanPart(situation) || startsInTheLastSixtyFourth(situation, n);
    };
    // Drawn in this order, before any operation draws its own.
    grid = s.chance(0.3) ? 0.0 : 0.25 * double(s.between(1, 4));
    change = s.uniform(-3, 3);
    // From 1 before the part to 1 past its end, so positions outside the part are tried as well.
    position = s.uniform(-1, L.value() + 1);
    keepsSelection = expect(Selected::exactly, valid, others);
    inside = keepsSelection;
    inside.checkInside = true;
}

void Operations::checkMakingAndDeleting() const {
    using namespace NoteEditing;
    {
        // flags must stay parallel to notes, one entry per index, as make pairs them by place.
        std::vector<bool> flags;
        Tags flagged, unflagged;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            flags.push_back(s.chance(0.5));
            (flags.back() ? flagged : unflagged).insert(std::int64_t(i));
        }
        checkResult("make", s, NoteEdit::make(notes, flags),
                    expect(Selected::exactly, flagged, unflagged));
    }
    checkResult("deleteSelected", s, NoteEdit::deleteSelected(notes, sel),
                expect(Selected::exactly, {}, others));
    {
        // Which duplicates go is not predicted. The kept tags are read from the result, so
        // checkResult tests only the form and the empty selection.
        auto r = deleteDuplicates(notes);
        Tags kept;
        for (const auto& n : r.notes)
            kept.insert(tagOf(n));
        checkResult("deleteDuplicates", s, r, expect(Selected::exactly, {}, kept));
        // Both ranges are sorted multisets, so this fails on a tag that is not in the input and
        // also on one kept twice.
        EXPECT_TRUE(std::includes(all.begin(), all.end(), kept.begin(), kept.end()));
    }
    for (auto [name, r] : {std::pair{"deleteInside", deleteInside(notes, QuarterNotes(position),
                                                                  QuarterNotes(position + 1))},
                           std::pair{"deleteOutside", deleteOutside(notes, QuarterNotes(position),
                                                                    QuarterNotes(position + 1))},
                           std::pair{"deleteAfter", deleteAfter(notes, QuarterNotes(position))}}) {
        Tags kept;
        for (const auto& n : r.notes)
            kept.insert(tagOf(n));
        checkResult(name, s, r, expect(Selected::exactly, {}, kept));
    }
    {
        // Every selected note must stay and stay selected; unselected notes that remain are
        // accepted as found.
        auto r = deleteUnselected(notes, sel);
        Promise p = expect(Selected::exactly, valid, {});
        for (const auto& n : r.notes)
            if (!valid.count(tagOf(n))) p.unselected.insert(tagOf(n));
        p.mayReturnInput = valid.empty();
        checkResult("deleteUnselected", s, r, p);
    }
}

void Operations::checkPastingAndRepeating() const {
    using namespace NoteEditing;
    if (auto clip = NoteClip::copy(notes, sel)) {
        for (bool replace : {false, true}) {
            // The pasted notes are the selected ones in the result, with the tags of their
            // sources.
            auto r = paste(clip->notes, notes, replace, clip->span, QuarterNotes(position), L);
            Promise p = expect(Selected::within, valid, {});
            Tags pasted;
            for (std::size_t i = 0; i < r.notes.size(); ++i) {
                if (r.selection.count(std::int64_t(i)))
                    pasted.insert(tagOf(r.notes[i]));
                else
                    p.unselected.insert(tagOf(r.notes[i]));
            }
            // A clip note is either pasted or counted as dropped, so none disappears silently.
            EXPECT_EQ(std::int64_t(pasted.size()) + r.dropped, std::int64_t(clip->notes.size()));
            // Only a paste that replaces may remove existing notes.
            if (!replace) {
                EXPECT_EQ(p.unselected, all);
            }
            p.checkInside = true;
            p.mayPassTheEnd = nearEnd;
            checkResult(replace ? "paste replace" : "paste", s, r, p);
        }
    } else {
        EXPECT_TRUE(valid.empty());
    }
    // Counts below 1 act as 1: with 3 valid notes and a count of 0, copies and dropped notes
    // together make 3.
    const auto count = s.between(-1, 4);
    const double step = s.chance(0.2) ? 0.0 : s.uniform(0.1, 3);
    auto r = repeatSelection(notes, sel, count, QuarterNotes(step), L);
    Promise p = expect(Selected::within, valid, all, true, nearEnd);
    std::int64_t copies = 0;
    for (auto i : r.selection) {
        (void)i;
        ++copies;
    }
    EXPECT_EQ(copies + r.dropped, std::max<std::int64_t>(count, 1) * std::int64_t(valid.size()));
    checkResult("repeatSelection", s, r, p);
}

void Operations::checkMovingAndResizing() const {
    using namespace NoteEditing;
    for (auto limit : {DragLimit::none, DragLimit::horizontal, DragLimit::vertical}) {
        // Reaches past the whole pitch range in both directions, so the clamp is used often.
        const int pitchChange = int(s.between(-130, 130));
        const bool relative = s.chance(0.5);
        auto moved = move(notes, sel, pitchChange, 0, 127, limit, false, relative,
                          QuarterNotes(change), QuarterNotes(grid), L);
        Promise p = inside;
        p.mayPassTheEnd = groupMove;
        p.mayReturnInput = valid.empty();
        checkResult("move", s, moved, p);
        auto copied = move(notes, sel, pitchChange, 0, 127, limit, true, relative,
                           QuarterNotes(change), QuarterNotes(grid), L);
        // The originals all stay, unselected, and the copies carry the selection. The input may
        // also come back when notes are selected, since a copy clamped to no movement is not made.
        Promise c = expect(Selected::exactly, valid, all, true, groupMove, true);
        checkResult("copy move", s, copied, c);
    }
    // Time is not changed, so the end is not checked. Without mayReturnInput, even a selection
    // that names no note must give a sorted result on the grid.
    checkResult("transpose", s, transpose(notes, sel, int(s.between(-200, 200))), keepsSelection);
    {
        Promise p = inside;
        p.mayPassTheEnd = groupMove;
        p.mayReturnInput = valid.empty();
        checkResult("nudge", s, nudge(notes, sel, QuarterNotes(change), L), p);
        checkResult("moveTo", s, moveTo(notes, sel, QuarterNotes(position), L), p);
        checkResult("shuffle left", s, shuffle(notes, sel, true, L), p);
        checkResult("shuffle right", s, shuffle(notes, sel, false, L), p);
    }
    {
        // Lengths change note by note, so the exception for long groups does not apply here.
        Promise p = inside;
        p.mayPassTheEnd = nearEnd;
        checkResult("nudgeLength", s, nudgeLength(notes, sel, QuarterNotes(change), L), p);
        checkResult("setEnd", s, setEnd(notes, sel, QuarterNotes(position), L),
                    expect(Selected::exactly, valid, others, true, nearEndOrPast));
    }
    checkResult("setStart", s, setStart(notes, sel, QuarterNotes(position)), keepsSelection);
    const auto anchor = s.anyIndex();
    for (auto edge : {Edge::start, Edge::end}) {
        for (auto mode : {ResizeMode::relative, ResizeMode::sameEnd, ResizeMode::sameLength}) {
            auto r =
                resize(notes, sel, anchor, edge, mode, QuarterNotes(change), QuarterNotes(grid), L);
            Tags resized = valid;
            // An unselected anchor joins the selection. A selected one must not be inserted again,
            // as the multiset would then expect it twice.
            if (anchor >= 0 && anchor < std::int64_t(notes.size()) && !valid.count(anchor))
                resized.insert(anchor);
            Promise p = expect(Selected::exactly, resized, s.tagsExcept(resized));
            // Only drags of the end edge are held to the part's end.
            p.checkInside = edge == Edge::end;
            p.mayPassTheEnd = nearEnd;
            p.mayReturnInput = anchor < 0 || anchor >= std::int64_t(notes.size());
            checkResult("resize", s, r, p);
        }
    }
}

void Operations::checkSplittingMutingAndDrawing() const {
    using namespace NoteEditing;
    // Both pieces of a split note keep its tag and stay selected: a note from 1 to 3 cut at 2
    // gives the same tag twice.
    checkResult("split", s, split(notes, sel, QuarterNotes(position)),
                expect(Selected::sameTags, valid, others));
    // Joining can leave fewer notes than were selected, so the remaining tags need only come from
    // the selection.
    checkResult("join", s, join(notes, sel), expect(Selected::within, valid, others));
    {
        const auto clicked = s.anyIndex();
        Tags changed = valid;
        if (clicked >= 0 && clicked < std::int64_t(notes.size()) && !valid.count(clicked))
            changed.insert(clicked);
        Promise p = expect(Selected::exactly, changed, s.tagsExcept(changed));
        p.mayReturnInput = clicked < 0 || clicked >= std::int64_t(notes.size());
        checkResult("toggleMute", s, toggleMute(notes, sel, clicked), p);
    }
    {
        PartNote noteTemplate = testsupport::makePartNote(60, 0, s.uniform(0, 3), 90);
        // Pitches up to 140 test the upper limit. The one new note is untagged and becomes the
        // whole selection.
        auto r = pencilNote(notes, int(s.between(0, 140)), noteTemplate, s.chance(0.3),
                            QuarterNotes(position), QuarterNotes(grid), L);
        checkResult("pencilNote", s, r, expect(Selected::exactly, {untagged}, all, true, nearEnd));
    }
    std::vector<BrushPattern::Hit> hits;
    for (int k = 0; k < 3; ++k)
        hits.push_back({QuarterNotes(s.uniform(0, 1)), QuarterNotes(s.uniform(0, 1)), 80});
    const BrushPattern pattern(hits, QuarterNotes(1));
    auto r = brush(notes, pattern, int(s.between(0, 127)), QuarterNotes(position), L);
    Promise p = expect(Selected::exactly, {}, all, true, nearEnd);
    // How many notes the brush adds is not predicted, so the tags are read from the result and the
    // next check insists that all of them are untagged.
    for (auto i : r.selection)
        p.selected.insert(tagOf(r.notes[std::size_t(i)]));
    EXPECT_EQ(p.selected.count(untagged), p.selected.size()) << "only new notes selected";
    checkResult("brush", s, r, p);
}

void Operations::checkTimingGatesAndQuantizing() const {
    using namespace NoteEditing;
    {
        using NoteTiming::Transform;
        const Transform transforms[] = {Transform::fixedLength(QuarterNotes(s.uniform(0, 3))),
                                        Transform::maximumLength(QuarterNotes(s.uniform(0, 3))),
                                        Transform::minimumLength(QuarterNotes(s.uniform(0, 3))),
                                        Transform::quantizeLength(QuarterNotes(grid)),
                                        Transform::doubleSpeed(),
                                        Transform::halfSpeed(),
                                        Transform::reversePosition()};
        Promise p = inside;
        p.mayReturnInput = valid.empty();
        for (const auto& t : transforms)
            checkResult("transform", s, NoteTiming::transform(notes, sel, t, L), p);
        // Stretch may return its input even when notes are selected; the numbers drawn for it
        // include negative ones.
        p.mayReturnInput = true;
        checkResult("stretch", s,
                    NoteTiming::stretch(notes, sel, QuarterNotes(position), s.uniform(-2, 2), L),
                    p);
        for (auto scope : {NoteTiming::Scope::selected, NoteTiming::Scope::following,
                           NoteTiming::Scope::repeated}) {
            checkResult("legato", s, NoteTiming::legato(notes, sel, scope, s.chance(0.5)),
                        keepsSelection);
            checkResult("removeOverlaps", s, NoteTiming::removeOverlaps(notes, sel, scope),
                        keepsSelection);
        }
    }
    {
        // No gate at all is one of the cases, and its result must meet the same rules.
        const std::optional<GateTime> gates[] = {std::nullopt, GateTime::percent(s.between(1, 200)),
                                                 GateTime::fixed(s.between(1, 3000)),
                                                 GateTime::legato()};
        for (const auto& gate : gates) {
            auto r = apply(gate, notes, L);
            // Gate time selects nothing; check the ends of all notes instead.
            Promise p = expect(Selected::exactly, {}, all);
            checkResult("gate", s, r, p);
            for (const auto& n : r.notes) {
                // Gate time works on the whole list, so the end is checked for each note, not
                // through checkInside.
                if (startsInTheLastSixtyFourth(s, n)) continue;
                EXPECT_LE(ticks((n.start + n.length).value()), ticks(L.value())) << "gate";
            }
        }
    }
    const auto grids = QuantizeGrid::allCases();
    QuantizeSettings q;
    q.grid = grids[std::size_t(s.between(0, std::int64_t(grids.size()) - 1))];
    q.strength = s.uniform(0, 100);
    q.swing = s.uniform(0, 100);
    q.range = s.between(-60, 60);
    q.flam = s.chance(0.5) ? 0 : s.between(-20, 20);
    q.smart = s.chance(0.5);
    // mayReturnInput stays false: quantize and restore must tidy the list even when nothing is
    // selected.
    Promise p = inside;
    // A note longer than the part starts at 0; one shorter than a tick placed at the
    // very end becomes a tick long.
    p.mayPassTheEnd = [&](const PartNote& n) { return n.length > L || nearEnd(n); };
    checkResult("quantize", s, apply(q, notes, sel, L), p);
    checkResult("restore", s, restore(q, notes, sel, L), p);
}

// In one order, so that a seed always draws the same situation and operations.
void checkEveryOperation(const Situation& s) {
    // The constructor draws grid, change and position, so it has to run before the groups draw
    // their own values.
    const Operations o(s);
    o.checkMakingAndDeleting();
    o.checkPastingAndRepeating();
    o.checkMovingAndResizing();
    o.checkSplittingMutingAndDrawing();
    o.checkTimingGatesAndQuantizing();
}

}  // namespace

TEST(NoteProperties, HoldForRandomNotesAndSelections) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // A fresh generator per seed lets a failing seed be run alone. The standard leaves the
        // distributions' algorithms open, so another standard library may draw other values.
        std::mt19937_64 random(seed);
        const auto s = randomSituation(random);
        SCOPED_TRACE("seed " + std::to_string(seed));
        checkEveryOperation(s);
        // Stops at the first failing seed, so the log describes one situation.
        if (HasFailure()) break;
    }
}
