/*
 * Performs roll commands against a ListHost, which records commits, undone steps and the clipboard
 * in memory. Most cases are rows of one table: a row gives the notes, selection, cursor,
 * clipboard, cycle and grid, and what should come of the command. The loop builds a new host and
 * roll for each row, performs the command once and compares the toast, then either one named
 * commit or none. The tests after it cover what a row cannot express: a read-only roll, undo by
 * name, and menu commands that arrive with a number.
 */
#include <gtest/gtest.h>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;
using testsupport::run;
using C = RollCommand::Case;
using Notes = std::vector<PartNote>;

// Start and length are in quarters. Pitch and velocity are taken as int and cast here, so that the
// rows can pass plain numbers.
PartNote note(double start, double length = 0.5, int pitch = 60, int velocity = 100) {
    return PartNote(static_cast<std::uint8_t>(pitch), QuarterNotes(start), QuarterNotes(length),
                    static_cast<std::uint8_t>(velocity));
}

// Played `offset` after where the grid put it.
PartNote quantized(PartNote n, double offset) {
    n.quantizeOffset = QuarterNotes(offset);
    return n;
}

PartNote muted(PartNote n) {
    n.muted = true;
    return n;
}

// The indices refer to the list as passed in, so removing one does not shift the others:
// without(run(6), {2, 3}) keeps 0, 1, 4 and 5.
Notes without(Notes notes, std::initializer_list<std::size_t> gone) {
    Notes out;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (std::find(gone.begin(), gone.end(), i) == gone.end()) out.push_back(notes[i]);
    return out;
}

// Rows name their fields, and designated initializers must follow the order of declaration, so
// moving a field here means moving it in the rows too. A field left out keeps its default.
struct Row {
    const char* what{};
    RollCommand command{};
    Notes notes{};
    NoteSelection selection{};
    std::optional<RollSnap::CycleRange> cycle{};
    std::optional<NoteClip> clip{};
    double snap = 0.25;  // the division grid; 0: snap off
    double cursor = 0;
    // None means that quantizing uses the snap grid: with a snap of 0.5 the commit is named for
    // 1/8.
    std::optional<QuantizeSettings> settings{};
    // What comes of it: the commit's name (none: nothing committed), the toast, the notes
    // and selection committed.
    std::optional<std::string> name{};
    // Always compared, so a row without a toast asserts that none is shown.
    std::optional<std::string> toast{};
    // Left out, the notes are not compared; the same goes for the selection below.
    std::optional<Notes> after{};
    std::optional<NoteSelection> selectionAfter{};
};

class RollCommands : public ::testing::Test {
  protected:
    // Shared by all rows of the table, unlike the host and the roll.
    MemoryDefaults defaults;
    ManualClock clock;
};

// Legato, overlap, timing and velocity commands say this when nothing is selected, while cut,
// copy, delete, duplicate, transpose and nudge are expected to do nothing and show nothing.
const std::string selectFirst = "Select notes first";
const std::string noCycle = "Drag in the ruler to set a cycle range first";
// No grid at all, so the commit's name ends after "Quantize " with no note value.
const QuantizeSettings gridless{std::nullopt};
// Of four notes pasted here, those 1, 2 and 3 quarters later start past the end, which gives the
// toast its 3. The first is expected to be cut from half a quarter to 1/64, which is 15 ticks, and
// not to the ten that are left.
const double lastTicks = 16 - 10.0 / 960;  // ten ticks before the end of 16 quarters

// Some results need working out. Paste Replace clears from the cursor up to the clip's end but not
// the end itself: a clip of 1 at cursor 1 spares the note at 2. A note from 1 to 2.1 is duplicated
// at the next grid line, 2.25 or 2.5. The first selected note decides whether a mixed selection is
// muted or unmuted, and gives Same Velocity its value. Move to Playhead reorders the notes, so the
// next one is still index 4. A note starting at 16 is outside a loop of 16.
const Row commandRows[] = {
    {.what = "cut, nothing selected", .command = RollCommand::of(C::cut), .notes = run(3)},
    {.what = "copy, nothing selected", .command = RollCommand::of(C::copy), .notes = run(3)},
    {.what = "delete, nothing selected",
     .command = RollCommand::of(C::deleteSelected),
     .notes = run(3)},
    {.what = "duplicate, nothing selected",
     .command = RollCommand::of(C::duplicate),
     .notes = run(3)},
    {.what = "transpose, nothing selected", .command = RollCommand::transpose(1), .notes = run(3)},
    {.what = "nudge, nothing selected", .command = RollCommand::nudge(1), .notes = run(3)},
    {.what = "legato",
     .command = RollCommand::of(C::legato),
     .notes = run(3),
     .toast = selectFirst},
    {.what = "remove overlaps",
     .command = RollCommand::of(C::removeOverlaps),
     .notes = run(3),
     .toast = selectFirst},
    {.what = "timing",
     .command = RollCommand::timing(NoteTiming::Transform::fixedLength(QuarterNotes(1))),
     .notes = run(3),
     .toast = selectFirst},
    {.what = "velocity",
     .command = RollCommand::velocity(NoteVelocity::Transform::fixedVelocity(50)),
     .notes = run(3),
     .toast = selectFirst},
    {.what = "paste, empty clipboard",
     .command = RollCommand::of(C::paste),
     .notes = run(3),
     .toast = "Nothing copied yet"},
    {.what = "paste replace, empty clipboard",
     .command = RollCommand::of(C::pasteReplace),
     .notes = run(3),
     .toast = "Nothing copied yet"},
    {.what = "paste past the end",
     .command = RollCommand::of(C::paste),
     .clip = NoteClip{{note(0), note(1), note(2), note(3)}, QuarterNotes(3.5)},
     .cursor = lastTicks,
     .name = "Paste",
     .toast = "3 notes didn't fit before the loop's end",
     .after = Notes{note(lastTicks, 1.0 / 64)},
     .selectionAfter = NoteSelection{0}},
    {.what = "paste replace keeps a note at the clip's end",
     .command = RollCommand::of(C::pasteReplace),
     .notes = {note(1, 0.5, 50), note(2, 0.5, 51)},
     .clip = NoteClip{{note(0, 0.5, 72)}, QuarterNotes(1)},
     .cursor = 1,
     .name = "Paste Replace",
     .after = Notes{note(1, 0.5, 72), note(2, 0.5, 51)},
     .selectionAfter = NoteSelection{0}},
    {.what = "duplicate with snap off",
     .command = RollCommand::of(C::duplicate),
     .notes = {note(1, 1.1)},
     .selection = {0},
     .snap = 0,
     .name = "Duplicate Note",
     .after = Notes{note(1, 1.1), note(2.25, 1.1)},
     .selectionAfter = NoteSelection{1}},
    {.what = "duplicate on a half-quarter grid",
     .command = RollCommand::of(C::duplicate),
     .notes = {note(1, 1.1)},
     .selection = {0},
     .snap = 0.5,
     .name = "Duplicate Note",
     .after = Notes{note(1, 1.1), note(2.5, 1.1)}},
    {.what = "repeat of none makes one copy",
     .command = RollCommand::repeatNotes(0),
     .notes = {note(0, 1)},
     .selection = {0},
     .name = "Repeat Note",
     .after = Notes{note(0, 1), note(1, 1)}},
    {.what = "delete and select next",
     .command = RollCommand::of(C::deleteAndSelectNext),
     .notes = run(6),
     .selection = {2, 3},
     .name = "Delete 2 Notes",
     .after = without(run(6), {2, 3}),
     .selectionAfter = NoteSelection{2}},
    {.what = "delete the last notes",
     .command = RollCommand::of(C::deleteAndSelectNext),
     .notes = run(3),
     .selection = {1, 2},
     .name = "Delete 2 Notes",
     .after = without(run(3), {1, 2}),
     .selectionAfter = NoteSelection{}},
    {.what = "move to playhead and select next",
     .command = RollCommand::of(C::moveToPlayheadAndSelectNext),
     .notes = run(5),
     .selection = {3},
     .cursor = 0.5,
     .name = "Move to Playhead",
     .after = Notes{run(5)[0], note(0.5, 0.5, 63), run(5)[1], run(5)[2], run(5)[4]},
     .selectionAfter = NoteSelection{4}},
    {.what = "unmute",
     .command = RollCommand::of(C::toggleMute),
     .notes = {muted(note(0)), note(1)},
     .selection = {0, 1},
     .name = "Unmute Notes",
     .after = Notes{note(0), note(1)}},
    {.what = "mute",
     .command = RollCommand::of(C::toggleMute),
     .notes = {note(0), muted(note(1))},
     .selection = {0, 1},
     .name = "Mute Notes",
     .after = Notes{muted(note(0)), muted(note(1))}},
    {.what = "same velocity",
     .command = RollCommand::of(C::sameVelocity),
     .notes = {note(0, 1, 60, 40), note(1, 1, 62)},
     .selection = {0, 1},
     .name = "Same Velocity",
     .after = Notes{note(0, 1, 60, 40), note(1, 1, 62, 40)}},
    {.what = "quantize without part settings",
     .command = RollCommand::of(C::quantize),
     .notes = {note(1.1)},
     .snap = 0.5,
     .name = "Quantize 1/8",
     .after = Notes{quantized(note(1), 0.1)}},
    {.what = "quantize with gridless settings",
     .command = RollCommand::of(C::quantize),
     .notes = {note(1.1)},
     .settings = gridless,
     .name = "Quantize "},
    {.what = "delete inside no cycle",
     .command = RollCommand::of(C::deleteInsideCycle),
     .notes = run(3),
     .toast = noCycle},
    {.what = "split at the cycle",
     .command = RollCommand::of(C::splitAtCycle),
     .notes = {note(0, 3)},
     .cycle = RollSnap::CycleRange{1, 2},
     .name = "Split Notes",
     .after = Notes{note(0, 1), note(1, 1), note(2, 1)},
     .selectionAfter = NoteSelection{0, 1, 2}},
    {.what = "delete outside the loop",
     .command = RollCommand::of(C::deleteOutsideLoop),
     .notes = {note(0), note(16)},
     .name = "Delete Outside Loop",
     .after = Notes{note(0)}},
    {.what = "scale quantize without a key",
     .command = RollCommand::of(C::scaleQuantize),
     .notes = run(3),
     .toast = "Set the song's key (or choose a scale) first"},
    {.what = "copy",
     .command = RollCommand::of(C::copy),
     .notes = run(4),
     .selection = {0, 1, 3},
     .toast = "Copied 3 notes"},
    {.what = "clear the velocity lane",
     .command = RollCommand::of(C::clearLane),
     .notes = run(3),
     .toast = "The velocity lane can't be cleared"},
    {.what = "sustain without a pedal",
     .command = RollCommand::of(C::sustainToLength),
     .notes = run(3),
     .toast = "No sustain pedal in this part"},
};

TEST_F(RollCommands, EachCommandCommitsOnceUnderItsNameOrSaysWhyNot) {
    for (const Row& row : commandRows) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(row.what);
        ListHost host(row.notes, 16);
        host.setSelection(row.selection);
        host.setCursor(QuarterNotes(row.cursor));
        host.setClipboard(row.clip);
        host.settings = row.settings;
        RollController roll(host, defaults, clock, false);
        roll.snap().setCycle(row.cycle);
        roll.snap().setSnapOn(row.snap > 0);
        // With snap off the step is still set to 0.25, and duplicating a note that ends at 2.1
        // still lands on 2.25.
        roll.snap().setStep(row.snap > 0 ? row.snap : 0.25);
        roll.perform(row.command);

        EXPECT_EQ(roll.menus().toast(), row.toast);
        // No name means that the command must leave the host alone; the expected notes and
        // selection are not looked at in such a row.
        if (!row.name) {
            EXPECT_TRUE(host.commits.empty());
            EXPECT_EQ(host.notes(), row.notes);
            continue;
        }
        // Guards the indexing below. A failure here leaves the whole test, so later rows do not
        // run.
        ASSERT_EQ(host.commits.size(), 1u);
        EXPECT_EQ(host.commits[0].name, *row.name);
        if (row.after) {
            EXPECT_EQ(host.commits[0].edit.notes, *row.after);
        }
        if (row.selectionAfter) {
            EXPECT_EQ(host.commits[0].edit.selection, *row.selectionAfter);
        }
    }
}

TEST_F(RollCommands, AReadOnlyRollCopiesButCommitsNothing) {
    ListHost host(run(3), 16);
    host.setSelection({0, 1});
    // A pedal held from 0 to 2 gives the sustain command something to convert; without it the
    // command would stop at its toast and the missing commit would prove nothing about being
    // read-only.
    host.events = {{ControllerKind::cc(64), QuarterNotes(0), 127},
                   {ControllerKind::cc(64), QuarterNotes(2), 0}};
    RollController roll(host, defaults, clock, false);
    roll.setEditable(false);
    // Cutting is a copy and a deletion: the two notes must reach the clipboard although they stay
    // in the roll.
    roll.perform(RollCommand::of(C::cut));
    ASSERT_TRUE(host.clipboard());
    EXPECT_EQ(host.clipboard()->notes.size(), 2u);
    roll.perform(RollCommand::of(C::deleteSelected));
    roll.perform(RollCommand::of(C::sustainToLength));
    EXPECT_TRUE(host.commits.empty());
    EXPECT_EQ(host.notes(), run(3));
}

TEST_F(RollCommands, UndoNamesTheStepItTookBack) {
    ListHost host(run(2), 16);
    RollController roll(host, defaults, clock, false);
    roll.perform(RollCommand::of(C::undo));
    EXPECT_EQ(roll.menus().toast(), std::nullopt) << "nothing to undo shows nothing";
    host.setClipboard(NoteClip{{note(0)}, QuarterNotes(0.5)});
    roll.perform(RollCommand::of(C::paste));
    roll.perform(RollCommand::of(C::undo));
    // The host was asked once, for the pasted step; the undo tried on an empty history left no
    // entry.
    EXPECT_EQ(host.undone, std::vector<std::string>{"Paste"});
    EXPECT_EQ(roll.menus().toast(), "Undo Paste");
}

TEST_F(RollCommands, MenuWordsBecomeWholeNumberPayloads) {
    ListHost host(run(2), 16);
    host.setSelection({0});
    RollController roll(host, defaults, clock, false);
    // The number becomes the command's payload: 12 semitones take pitch 60 to 72.
    roll.runMenuCommand(12, C::transpose);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.commits[0].name, "Transpose Note");
    EXPECT_EQ(host.notes()[0].pitch, 72);
    // Selecting all takes no payload, so the number is ignored and the command still runs.
    roll.runMenuCommand(99, C::selectAll);
    EXPECT_EQ(host.selection(), (NoteSelection{0, 1}));
    // Neither this nor the expression command below can be run from a menu number: the width stays
    // at its default of 36 and no second commit appears.
    roll.runMenuCommand(2, C::zoomHorizontally);
    roll.runMenuCommand(0, C::setExpression);
    EXPECT_EQ(roll.zoom().quarterWidth(), 36);
    EXPECT_EQ(host.commits.size(), 1u);
}

}  // namespace
}  // namespace cadrillo
