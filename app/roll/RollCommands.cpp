// The roll's commands: each reads the notes, selection and length once, computes with the
// engine and commits at most one step through the host; a missing precondition does
// nothing or shows one toast.

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <random>
#include <utility>

#include "app/roll/RollController.h"
#include "app/roll/RollEngine.h"
#include "core/editing/NoteMoves.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/ScaleQuantize.h"

namespace cadrillo {

namespace {

constexpr std::string_view selectFirstText = "Select notes first";
constexpr std::string_view noCycleText = "Drag in the ruler to set a cycle range first";
constexpr std::string_view noScaleText = "Set the song's key (or choose a scale) first";

std::string lowered(std::string text) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF,
    // which a plain char may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Read once per command. The notes and the selection are the host's own, which a commit or
// a new selection may replace: no command reads them after it changes them.
struct RollController::Inputs {
    const std::vector<PartNote>& notes;
    const NoteSelection& selection;
    QuarterNotes length;
    // "Note" or "3 Notes", for the selection as it was.
    std::string count() const { return noteCountText(static_cast<std::int64_t>(selection.size())); }
    // The selection, or every note when nothing is selected.
    NoteSelection selectionOrAll() const {
        // Returns a selection of its own, so the result stays valid when the host's selection is
        // replaced.
        return selection.empty() ? NoteSelection::selectAll(notes) : selection;
    }
    // The first index of the selection. Call it only with a selection that isn't empty, since
    // begin() is dereferenced unchecked; likeTheAnchor returns early for that reason.
    std::int64_t anchor() const { return *selection.begin(); }
};

// The edit commands, one small function per group of cases, found through a table by the
// command's case. Each reads what it needs once and commits at most one step.
struct RollController::EditCommands {
    using C = RollCommand::Case;
    using Run = void (*)(RollController&, const RollCommand&, const Inputs&);

    // Both cases fill the clipboard first. Cut then deletes through commit, which does nothing
    // when the roll isn't editable, so the clipboard is filled even then.
    static void copyOrCut(RollController& c, const RollCommand& command, const Inputs& in) {
        const std::optional<NoteClip> clip = NoteClip::copy(in.notes, in.selection);
        if (!clip) return;
        c.host_.setClipboard(clip);
        if (command.kind == C::copy) {
            c.menus().showToast("Copied " + lowered(in.count()));
            return;
        }
        c.commit(NoteEdit::deleteSelected(in.notes, in.selection), "Cut " + in.count());
    }

    static void paste(RollController& c, const RollCommand& command, const Inputs& in) {
        const std::optional<NoteClip> clip = c.host_.clipboard();
        if (!clip) {
            c.menus().showToast("Nothing copied yet");
            return;
        }
        const bool replace = command.kind == C::pasteReplace;
        // The clip goes in at the host's position; the part's length is passed so that notes which
        // don't fit can be counted in edit.dropped.
        const NoteEdit edit = NoteEditing::paste(clip->notes, in.notes, replace, clip->span,
                                                 c.host_.position(), in.length);
        // Passed as a copy, not moved, because reportDropped still reads the edit afterwards.
        c.commit(edit, replace ? "Paste Replace" : "Paste");
        c.reportDropped(edit);
    }

    static void repeat(RollController& c, const RollCommand& command, const Inputs& in) {
        if (in.selection.empty()) return;
        // With no positive snap step, the grid falls back to 0.25 quarter notes, so that
        // repeatStep gets a grid above zero.
        const double grid = c.snap().snapStep() > 0 ? c.snap().snapStep() : 0.25;
        const QuarterNotes span =
            NoteEditing::repeatStep(in.notes, in.selection, QuarterNotes(grid));
        const bool once = command.kind == C::duplicate;
        // Duplicate is a repeat with one copy and carries no payload, so its payload must not be
        // read: get would return 0 copies.
        const std::int64_t copies = once ? 1 : command.get<std::int64_t>();
        const NoteEdit edit =
            RollEngine::repeatNotes(in.notes, in.selection, copies, span, in.length);
        c.commit(edit, (once ? "Duplicate " : "Repeat ") + in.count());
        c.reportDropped(edit);
    }

    static void deleteSelected(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& S = in.selection;
        if (S.empty()) return;
        NoteEdit edit = NoteEdit::deleteSelected(in.notes, S);
        if (command.kind == C::deleteAndSelectNext) {
            // The index, after the deletion, of the note that followed the last selected one. With
            // 2, 3 and 5 selected, 5 + 1 - 3 = 3: notes 0, 1, 4 and 6 remain, and old note 6 now
            // stands at 3. When the last note was selected, the result equals the new size, the
            // check below fails and nothing is selected.
            const std::int64_t next = *S.rbegin() + 1 - static_cast<std::int64_t>(S.size());
            edit.selection.clear();
            if (next >= 0 && next < static_cast<std::int64_t>(edit.notes.size()))
                edit.selection.insert(next);
        }
        c.commit(std::move(edit), "Delete " + in.count());
    }

    // The three cases in the switch don't depend on the cycle and return there. The two cycle
    // cases fall through, and without a cycle they show a toast and leave the notes alone.
    static void deleteByPlace(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        switch (command.kind) {
            case C::deleteDuplicates:
                return c.commit(NoteEditing::deleteDuplicates(N), "Delete Duplicates");
            case C::deleteOutsideLoop:
                return c.commit(RollEngine::deleteAfterEnd(N, in.length), "Delete Outside Loop");
            case C::deleteUnselected:
                return c.commit(NoteEditing::deleteUnselected(N, in.selection),
                                "Delete Unselected");
            default:
                break;
        }
        const auto& cycle = c.snap().cycle();
        if (!cycle) return c.menus().showToast(std::string(noCycleText));
        // Copied out of the cycle as quarter notes, since the engine works on note positions in
        // that unit.
        const QuarterNotes lower(cycle->lower), upper(cycle->upper);
        if (command.kind == C::deleteInsideCycle)
            c.commit(NoteEditing::deleteInside(N, lower, upper), "Delete Inside Cycle");
        else
            c.commit(NoteEditing::deleteOutside(N, lower, upper), "Delete Outside Cycle");
    }

    static void pitchAndNudge(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        const auto& S = in.selection;
        if (S.empty()) return;
        // Signed: a negative amount goes down in pitch, or back in time, or shortens. An empty
        // payload reads as 0.
        const std::int64_t amount = command.get<std::int64_t>();
        switch (command.kind) {
            case C::transpose:
                c.commit(NoteEditing::transpose(N, S, static_cast<int>(amount)),
                         "Transpose " + in.count());
                // Must follow the commit, because auditionSelection reads the notes and the
                // selection from the host afresh and so sounds the transposed pitches.
                c.audition().auditionSelection();
                return;
            case C::nudge:
                // The payload counts steps, not time: a nudge amount of 0.25 and a payload of -2
                // move the notes by -0.5 quarter notes.
                return c.commit(NoteEditing::nudge(
                                    N, S, QuarterNotes(c.snap().nudgeAmount() * amount), in.length),
                                "Nudge " + in.count());
            default:
                return c.commit(NoteEditing::nudgeLength(
                                    N, S, QuarterNotes(c.snap().nudgeAmount() * amount), in.length),
                                "Nudge Length");
        }
    }

    static void toPlayhead(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        const auto& S = in.selection;
        // Read once, so that everything below works with one position even while the song is
        // playing.
        const QuarterNotes playhead = c.host_.position();
        switch (command.kind) {
            case C::moveToPlayhead:
                return c.commit(NoteEditing::moveTo(N, S, playhead, in.length), "Move to Playhead");
            case C::setNoteStart:
                return c.commit(NoteEditing::setStart(N, S, playhead), "Set Note Start");
            case C::setNoteEnd:
                return c.commit(NoteEditing::setEnd(N, S, playhead, in.length), "Set Note End");
            default:
                break;
        }
        // Move to the playhead, then select the first unselected note after the selection.
        if (S.empty()) return;
        NoteEdit edit = NoteEditing::moveTo(N, S, playhead, in.length);
        for (std::int64_t i = *S.rbegin() + 1; i < static_cast<std::int64_t>(N.size()); ++i) {
            if (S.contains(i)) continue;
            // Searched by value in the edited list, because moving the selection can change the
            // order of the notes and with it this note's index. The note itself wasn't selected,
            // so it should still compare equal. Among identical notes the first match is taken; if
            // there is no match, or no note follows the selection, the edit keeps the selection
            // that moveTo gave it.
            const auto found =
                std::find(edit.notes.begin(), edit.notes.end(), N[static_cast<std::size_t>(i)]);
            if (found != edit.notes.end())
                edit.selection = NoteSelection{found - edit.notes.begin()};
            break;
        }
        c.commit(std::move(edit), "Move to Playhead");
    }

    static void splitAndJoin(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        switch (command.kind) {
            case C::join:
                return c.commit(NoteEditing::join(N, in.selection), "Join Notes");
            case C::splitAtPlayhead:
                return c.commit(NoteEditing::split(N, in.selectionOrAll(), c.host_.position()),
                                "Split Notes");
            default:
                break;
        }
        const auto& cycle = c.snap().cycle();
        if (!cycle) return c.menus().showToast(std::string(noCycleText));
        // The second split must work on the notes and the selection that the first one returns,
        // since splitting adds notes and shifts indices. Only the second result is committed, so
        // both cuts make one undo step.
        const NoteEdit lower =
            NoteEditing::split(N, in.selectionOrAll(), QuarterNotes(cycle->lower));
        c.commit(NoteEditing::split(lower.notes, lower.selection, QuarterNotes(cycle->upper)),
                 "Split Notes");
    }

    static void shuffle(RollController& c, const RollCommand& command, const Inputs& in) {
        const bool left = command.kind == C::shuffleLeft;
        c.commit(NoteEditing::shuffle(in.notes, in.selection, left, in.length),
                 left ? "Shuffle Left" : "Shuffle Right");
    }

    // Mute, length and velocity taken from the selection's anchor.
    static void likeTheAnchor(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        const auto& S = in.selection;
        if (S.empty()) return;
        const std::int64_t anchor = in.anchor();
        // The selection holds plain indices, which may not match the notes, so the anchor is
        // checked before it is used to index them.
        const bool valid = anchor >= 0 && anchor < static_cast<std::int64_t>(N.size());
        switch (command.kind) {
            case C::toggleMute: {
                // Read before the toggle, because the title names the change: a muted anchor gives
                // "Unmute Notes", whatever the other selected notes are.
                const bool wasMuted = valid && N[static_cast<std::size_t>(anchor)].muted;
                return c.commit(NoteEditing::toggleMute(N, S, anchor),
                                wasMuted ? "Unmute Notes" : "Mute Notes");
            }
            case C::sameLength:
                return c.commit(NoteEditing::resize(N, S, anchor, NoteEditing::Edge::end,
                                                    NoteEditing::ResizeMode::sameLength,
                                                    QuarterNotes(0), QuarterNotes(0), in.length),
                                "Same Length");
            default: {
                // Works on a copy, since N is the host's own list and may change only through a
                // commit. With notes 1 and 4 selected at velocities 90 and 40, both end at 90, the
                // velocity of the lower index.
                std::vector<PartNote> notes = N;
                if (valid) {
                    const std::uint8_t velocity = N[static_cast<std::size_t>(anchor)].velocity;
                    // selectedIndices yields the indices used on the copy directly; the raw
                    // selection would need the same bounds check as the anchor.
                    for (const std::size_t i : NoteEditing::selectedIndices(S, N))
                        notes[i].velocity = velocity;
                }
                return c.commit(NoteEdit::unchanged(std::move(notes), S), "Same Velocity");
            }
        }
    }

    static void quantize(RollController& c, const RollCommand& command, const Inputs& in) {
        // The part's stored settings win as a whole, even when they hold no grid. The snap grid is
        // filled in only when nothing is stored, with the other fields at their defaults.
        QuantizeSettings settings;
        if (const auto stored = c.host_.partSettings().quantizeSettings())
            settings = *stored;
        else
            settings.grid = c.snap().stepGrid();
        // Dequantize gets the same settings and the same choice of notes as quantize, so the two
        // commands work on the same ground.
        if (command.kind == C::dequantize)
            return c.commit(
                RollEngine::dequantize(settings, in.notes, in.selectionOrAll(), in.length),
                "Dequantize");
        c.commit(RollEngine::quantize(settings, in.notes, in.selectionOrAll(), in.length),
                 "Quantize " + (settings.grid ? settings.grid->label() : std::string()));
    }

    // Transforms of the selected notes, which need a selection.
    static void transform(RollController& c, const RollCommand& command, const Inputs& in) {
        const auto& N = in.notes;
        const auto& S = in.selection;
        // Unlike most edits that need a selection, which return silently, these explain themselves
        // with a toast.
        if (S.empty()) return c.menus().showToast(std::string(selectFirstText));
        switch (command.kind) {
            case C::legato:
                return c.commit(RollEngine::legato(N, S), "Legato");
            case C::removeOverlaps:
                return c.commit(RollEngine::removeOverlaps(N, S), "Remove Overlaps");
            case C::timing: {
                const auto transform = command.get<NoteTiming::Transform>();
                return c.commit(RollEngine::timing(N, S, transform, in.length),
                                timingTitle(transform));
            }
            default: {
                // Seeded once, at the first velocity command, and then carried on from call to
                // call, so applying the same random transform twice doesn't repeat the same
                // numbers. It isn't locked, which fits a controller used from one thread.
                static std::mt19937_64 generator{std::random_device{}()};
                // Velocity is the one case that table() sends here without a label of its own.
                // Another case added to this group without a label would be read as a velocity
                // transform with an empty payload.
                const auto transform = command.get<NoteVelocity::Transform>();
                return c.commit(NoteVelocity::apply(transform, N, S, in.length, generator),
                                velocityTitle(transform));
            }
        }
    }

    static void scaleQuantize(RollController& c, const RollCommand&, const Inputs& in) {
        // A scale chosen in the roll wins over the song's key; toggleSnapToScale in
        // performSettings uses the same order, so both commands agree on the scale.
        const std::optional<Scale> scale =
            c.snap().chosenScale() ? c.snap().chosenScale() : c.snap().songKey();
        if (!scale) return c.menus().showToast(std::string(noScaleText));
        c.commit(ScaleQuantize::apply(in.notes, in.selectionOrAll(), *scale),
                 "Scale Quantize " + scale->name());
    }

    static void clearLane(RollController& c, const RollCommand&, const Inputs&) {
        // No kind stands for the velocity lane. Its values belong to the notes, so there are no
        // controller events to remove.
        const auto& kind = c.display().laneKind();
        if (!kind) return c.menus().showToast("The velocity lane can't be cleared");
        const auto events = RollEngine::removeKind(c.host_.partSettings().controllers(), *kind);
        // Controller changes don't go through commit, so the editable check is made here. The
        // nullopt takes the place where sustainToLength hands over changed notes: clearing a lane
        // touches none.
        if (c.editable_)
            c.host_.partSettings().commitControllers(events, std::nullopt,
                                                     "Clear " + kind->label());
    }

    static void sustainToLength(RollController& c, const RollCommand&, const Inputs& in) {
        const std::vector<ControllerEvent>& events = c.host_.partSettings().controllers();
        const auto sustained = ControllerEditing::sustainToLength(in.notes, events);
        // Unchanged events mean that the conversion found no pedal to remove, so the command stops
        // before making an empty undo step.
        if (sustained.events == events) return c.menus().showToast("No sustain pedal in this part");
        if (c.editable_)
            c.host_.partSettings().commitControllers(sustained.events, sustained.notes,
                                                     "Convert Sustain to Note Length");
    }

    // Settings the host keeps for the part.
    static void partSetting(RollController& c, const RollCommand& command, const Inputs&) {
        // The payloads are optionals, and an empty one is passed on as it is: the host receives
        // nullopt, not a skipped call.
        RollPartSettings& settings = c.host_.partSettings();
        switch (command.kind) {
            case C::setQuantize:
                return settings.quantize(command.get<std::optional<QuantizeSettings>>());
            case C::setGateTime:
                return settings.applyGateTime(command.get<std::optional<GateTime>>());
            default:
                return settings.applyExpression(command.get<std::optional<PartExpression>>());
        }
    }

    static void history(RollController& c, const RollCommand& command, const Inputs&) {
        RollHistory& history = c.host_.history();
        const bool back = command.kind == C::undo;
        if (!(back ? history.canUndo() : history.canRedo())) return;
        // The name must be read before the step is taken, because afterwards the history names a
        // different step. A step without a name is undone or redone all the same, just without a
        // toast.
        const std::optional<std::string> name = back ? history.undoName() : history.redoName();
        if (back)
            history.undo();
        else
            history.redo();
        if (name) c.menus().showToast((back ? "Undo " : "Redo ") + *name);
    }

    static void transport(RollController& c, const RollCommand& command, const Inputs&) {
        if (command.kind == C::togglePlay) return c.host_.transport().togglePlay();
        c.host_.transport().returnToStart();
        // Scrolls back to the left edge but keeps the vertical position, whether or not the roll
        // is following.
        c.zoom().setScrollRequest(RollPoint{0, c.zoom().viewport().y});
    }

    // The group of each edit case; none for the cases of the other command kinds.
    static const std::array<Run, RollCommand::caseCount>& table() {
        // Built once, at the first call. Cases not put below keep the null pointer from the value
        // initialisation, and performEdit takes null to mean that the case isn't an edit. A new
        // edit case therefore needs an entry here as well as handling in its group's function,
        // where an unlabelled case would run the default branch.
        static const std::array<Run, RollCommand::caseCount> runs = [] {
            std::array<Run, RollCommand::caseCount> made{};
            const auto put = [&made](std::initializer_list<C> cases, Run run) {
                for (const C kind : cases)
                    made[static_cast<std::size_t>(kind)] = run;
            };
            put({C::cut, C::copy}, copyOrCut);
            put({C::paste, C::pasteReplace}, paste);
            put({C::duplicate, C::repeatNotes}, repeat);
            put({C::deleteSelected, C::deleteAndSelectNext}, deleteSelected);
            put({C::deleteDuplicates, C::deleteInsideCycle, C::deleteOutsideCycle,
                 C::deleteOutsideLoop, C::deleteUnselected},
                deleteByPlace);
            put({C::transpose, C::nudge, C::nudgeLength}, pitchAndNudge);
            put({C::moveToPlayhead, C::moveToPlayheadAndSelectNext, C::setNoteStart, C::setNoteEnd},
                toPlayhead);
            put({C::splitAtPlayhead, C::splitAtCycle, C::join}, splitAndJoin);
            put({C::shuffleLeft, C::shuffleRight}, shuffle);
            put({C::toggleMute, C::sameLength, C::sameVelocity}, likeTheAnchor);
            put({C::quantize, C::dequantize}, quantize);
            put({C::legato, C::removeOverlaps, C::timing, C::velocity}, transform);
            put({C::scaleQuantize}, scaleQuantize);
            put({C::clearLane}, clearLane);
            put({C::sustainToLength}, sustainToLength);
            put({C::setQuantize, C::setGateTime, C::setExpression}, partSetting);
            put({C::undo, C::redo}, history);
            put({C::togglePlay, C::returnToStart}, transport);
            return made;
        }();
        return runs;
    }
};

// The way every note edit of these commands reaches the host, and the one place where they are
// checked against editable_. The edit is taken by value, so callers may move it in when they no
// longer need it.
void RollController::commit(NoteEdit edit, const std::string& name) {
    if (!editable_) return;
    {
        // Down again also when the host throws, so that later news is not held back.
        struct Taking {
            // Counts the commits in progress, so that code called while the host takes the edit
            // can tell that one is under way.
            int& depth;
            explicit Taking(int& d) : depth(++d) {}
            ~Taking() { --depth; }
        } taking(committing_);
        // The inner scope matters: taking must be destroyed before the test below, or the depth
        // would still be at least 1 and editCommitted would never be emitted. For a commit made
        // within another, the depth goes from 1 to 2 and back to 1, so the inner one stays silent
        // and the outer one emits once. When the host throws, nothing is emitted.
        host_.commitEdit(std::move(edit), name);
    }
    if (committing_ == 0) emit editCommitted();
}

void RollController::reportDropped(const NoteEdit& edit) {
    // The count comes from the engine, which leaves out notes that don't fit; zero shows no toast.
    if (edit.dropped < 1) return;
    menus().showToast(std::to_string(edit.dropped) + " note" + (edit.dropped == 1 ? "" : "s") +
                      " didn't fit before the loop's end");
}

void RollController::runMenuCommand(std::int64_t word, RollCommand::Case kind) {
    // Tested before the payload check below, because the whole-number cases are payload cases too
    // and would be dropped there. Transpose with a word of -12 runs as an octave down; undo
    // ignores the word.
    if (RollCommand::takesWholeNumber(kind)) {
        perform(RollCommand{kind, word});
        return;
    }
    // A tool, a factor or a transform cannot come from a word; made empty, a zoom would
    // fall to its limit.
    if (static_cast<int>(kind) < RollCommand::payloadCaseCount) return;
    perform(RollCommand::of(kind));
}

void RollController::perform(const RollCommand& command) {
    // The notes and the selection are held by reference and only the length is copied, so building
    // this costs little however many notes there are.
    const Inputs in{host_.notes(), host_.selection(), host_.partLength()};
    // Each group returns true when the case is its own, even if a missing precondition made it do
    // nothing, and that ends the search. The last result is ignored: a case that no group claims
    // has no effect.
    if (performEdit(command, in)) return;
    if (performSelection(command, in)) return;
    if (performView(command, in)) return;
    performSettings(command, in);
}

bool RollController::performEdit(const RollCommand& command, const Inputs& in) {
    // Indexed without a bounds check, which relies on kind being a named case below caseCount.
    const EditCommands::Run run = EditCommands::table()[static_cast<std::size_t>(command.kind)];
    if (!run) return false;
    run(*this, command, in);
    return true;
}

bool RollController::performSelection(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    const auto& N = in.notes;
    const auto& S = in.selection;
    const auto count = static_cast<std::int64_t>(N.size());
    // Built apart from S, which refers to the selection that setSelection replaces at the end. It
    // starts empty, which is all that deselectAll needs.
    NoteSelection next;
    switch (command.kind) {
        case C::selectAll:
            next = NoteSelection::selectAll(N);
            break;
        case C::invertSelection:
            next = NoteSelection::invert(S, count);
            break;
        case C::deselectAll:
            break;
        case C::selectNext:
        case C::selectPrevious:
            // These two set the selection themselves and return, because stepping from note to
            // note also sounds the new note. The selection is set first, since the audition reads
            // it from the host.
            host_.setSelection(command.kind == C::selectNext ? NoteSelection::next(S, count)
                                                             : NoteSelection::previous(S, count));
            audition().auditionSelection();
            return true;
        case C::extendSelectionNext:
            next = NoteSelection::extendNext(S, count);
            break;
        case C::extendSelectionPrevious:
            next = NoteSelection::extendPrevious(S, count);
            break;
        case C::selectFirst:
            next = NoteSelection::first(count);
            break;
        case C::selectLast:
            next = NoteSelection::last(count);
            break;
        case C::selectFollowing:
            next = NoteSelection::following(N, S, host_.cursor());
            break;
        case C::selectFollowingSamePitch:
            next = NoteSelection::followingSamePitch(N, S);
            break;
        case C::selectInsideCycle:
            // Returns true although nothing was selected: the command was recognised and answered
            // with a toast, so no later group should see it.
            if (!snap().cycle()) {
                menus().showToast(std::string(noCycleText));
                return true;
            }
            next = RollEngine::startingIn(N, QuarterNotes(snap().cycle()->lower),
                                          QuarterNotes(snap().cycle()->upper));
            break;
        case C::selectOverlapped:
            next = RollEngine::overlapped(N, S);
            break;
        case C::selectEqual:
            next = RollEngine::equal(N, S);
            break;
        case C::selectSimilar:
            next = RollEngine::similar(N, S);
            break;
        case C::selectSameSubpositions: {
            const auto unit = host_.timeSignature().unit;
            // The length of one beat in quarter notes: a unit of 8 gives 0.5 and a unit of 4 gives
            // 1. A unit of zero gives 0 instead of a division by zero.
            next = RollEngine::sameSubpositions(N, S, QuarterNotes(unit > 0 ? 4.0 / unit : 0.0));
            break;
        }
        case C::selectMuted:
            next = NoteSelection::muted(N);
            break;
        case C::selectHighest:
            next = RollEngine::highest(N, S);
            break;
        case C::selectLowest:
            next = RollEngine::lowest(N, S);
            break;
        default:
            return false;
    }
    // Also reached with an empty result, so a search that finds nothing clears the selection.
    host_.setSelection(next);
    return true;
}

bool RollController::performView(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    switch (command.kind) {
        case C::zoomHorizontally:
            zoom().zoomHorizontally(command.get<double>(), zoom().steadyX());
            return true;
        case C::zoomVertically:
            zoom().zoomVertically(command.get<double>(), zoom().viewportCenter().y);
            return true;
        case C::zoomToFit:
            // With a selection the fit is asked for the selected notes, otherwise for the content
            // as a whole.
            zoom().zoomToFit(!in.selection.empty());
            return true;
        case C::scrollToNotes:
            zoom().reveal(zoom().frameOfNotes(in.selectionOrAll()));
            return true;
        case C::toggleFollow:
            audition().setFollow(!audition().follow());
            return true;
        case C::toggleToolMenu:
            // Closing the menu with the same command also picks the pointer, so giving the command
            // twice returns to the pointer from any tool.
            if (menus().toolMenuAt()) {
                setTool(RollTool::pointer);
                menus().setToolMenuAt(std::nullopt);
            } else {
                // Opens where the mouse is over the roll, or in the middle of the view when there
                // is no hover point, as when the command comes from a menu.
                menus().setToolMenuAt(gesture().hover() ? *gesture().hover()
                                                        : zoom().viewportCenter());
            }
            return true;
        case C::cycleLane: {
            // The velocity lane, which has no kind, comes first. Controller lanes are added only
            // for a song's part; any other part has a single entry, so cycling always lands on
            // velocity.
            std::vector<std::optional<ControllerKind>> lanes{std::nullopt};
            if (host_.partSettings().isSongPart())
                for (const ControllerKind& kind : ControllerKind::common())
                    lanes.emplace_back(kind);
            const auto n = static_cast<std::int64_t>(lanes.size());
            const auto found = std::find(lanes.begin(), lanes.end(), display().laneKind());
            // A lane showing a kind outside the common ones isn't in the list and counts as
            // position 0.
            const std::int64_t i = found == lanes.end() ? 0 : found - lanes.begin();
            // The remainder of a negative number is negative or zero in C++, so n is added before
            // the second remainder. With 5 lanes, going -1 from 0 gives -1, then 4: the last lane.
            const std::int64_t at = (((i + command.get<std::int64_t>()) % n) + n) % n;
            display().setLaneKind(lanes[static_cast<std::size_t>(at)]);
            // Cycling a hidden lane also shows it, so that the command has a visible result.
            if (!display().showLane()) display().setShowLane(true);
            return true;
        }
        case C::toggleLane:
            display().toggleLane();
            return true;
        case C::toggleCollapse: {
            zoom().setCollapse(!zoom().collapse());
            // Reads the state just set. Collapsed rows start at the top; with every row back, the
            // view goes to the height of the notes, never above 0. The old vertical offset can't
            // be kept, because the same offset means another row once rows appear or vanish, while
            // the horizontal one is kept.
            const double y = zoom().collapse() ? 0.0 : std::max(0.0, zoom().notesScrollPoint().y);
            zoom().setScrollRequest(RollPoint{zoom().viewport().x, y});
            if (!zoom().collapse())
                menus().showToast("Every row");
            else if (in.notes.empty())
                menus().showToast("Collapse: no notes yet, every row shown");
            else
                menus().showToast("Collapse: only rows with notes");
            return true;
        }
        default:
            return false;
    }
}

bool RollController::performSettings(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    switch (command.kind) {
        case C::chooseTool:
            setTool(command.get<RollTool>());
            // Closes the tool menu too, whether the choice came from it or from a key.
            menus().setToolMenuAt(std::nullopt);
            return true;
        case C::setNudgeValue:
            snap().setNudgeValue(command.get<RollNudgeValue>());
            return true;
        case C::toggleSnap:
            snap().setSnapOn(!snap().snapOn());
            // Read back after the change, so the toast names the new state.
            menus().showToast(snap().snapOn() ? "Snap on" : "Snap off");
            return true;
        case C::toggleTimeHandles:
            snap().setTimeHandles(!snap().timeHandles());
            menus().showToast(snap().timeHandles()
                                  ? "Time handles: drag either end of the selection to stretch it"
                                  : "Time handles off");
            return true;
        case C::defineBrushPattern: {
            if (in.selection.empty()) {
                menus().showToast("Select notes to make a brush pattern");
                return true;
            }
            std::vector<PartNote> chosen;
            for (const std::size_t i : NoteEditing::selectedIndices(in.selection, in.notes))
                chosen.push_back(in.notes[i]);
            // Three sources for the grid: without stored quantize settings the snap's step grid,
            // with them their own grid, and with settings that hold no grid the snap's current
            // step. Here a missing grid must be replaced, because the pattern needs a step length;
            // the quantize command passes it on as it is.
            double grid = snap().stepGrid().step().value();
            if (const auto settings = host_.partSettings().quantizeSettings())
                grid = settings->grid ? settings->grid->step().value() : snap().step();
            snap().setBrushPattern(RollEngine::makeBrushPattern(chosen, QuarterNotes(grid)));
            menus().showToast("Brush pattern: " + lowered(noteCountText(static_cast<std::int64_t>(
                                                      in.selection.size()))));
            return true;
        }
        case C::resetBrushPattern:
            snap().setBrushPattern(std::nullopt);
            menus().showToast("Brush pattern reset");
            return true;
        case C::toggleRelativeSnap:
            snap().setRelativeSnap(!snap().relativeSnap());
            menus().showToast(snap().relativeSnap() ? "Snap to relative value"
                                                    : "Snap to the grid");
            return true;
        case C::fineNextDrag:
            // Sets the flag and doesn't toggle it, so giving the command twice before a drag
            // leaves it on.
            snap().setFineNextDrag(true);
            menus().showToast("Next drag ignores the grid");
            return true;
        case C::toggleSnapToScale: {
            const std::optional<Scale> scale =
                snap().chosenScale() ? snap().chosenScale() : snap().songKey();
            // Only switching on needs a scale. Switching off must work without one, or the setting
            // would be stuck after the song's key was removed.
            if (!scale && !snap().snapToScale()) {
                menus().showToast(std::string(noScaleText));
                return true;
            }
            snap().setSnapToScale(!snap().snapToScale());
            // The scale is dereferenced only when snapping has just been switched on, and the
            // check above lets that happen only with a scale.
            menus().showToast(snap().snapToScale() ? "New notes snap to " + scale->name()
                                                   : "Snap to Scale off");
            return true;
        }
        case C::toggleColorByVelocity:
            display().setColorByVelocity(!display().colorByVelocity());
            return true;
        case C::toggleNoteLabels:
            display().setNoteLabels(!display().noteLabels());
            return true;
        case C::toggleKeyRows:
            display().setShowKeyRows(!display().showKeyRows());
            return true;
        default:
            return false;
    }
}

}  // namespace cadrillo
