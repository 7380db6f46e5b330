// The roll's commands: each reads the notes, selection and length once, computes with the
// engine and commits at most one step through the host; a missing precondition does
// nothing or shows one toast.

#include <algorithm>
#include <cctype>
#include <random>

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
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

struct RollController::Inputs {
    std::vector<PartNote> notes;
    NoteSelection selection;
    double length = 0;
    // "Note" or "3 Notes", for the selection as it was.
    std::string count() const { return noteCountText(static_cast<std::int64_t>(selection.size())); }
    // The selection, or every note when nothing is selected.
    NoteSelection selectionOrAll() const {
        return selection.empty() ? NoteSelection::selectAll(notes) : selection;
    }
    std::int64_t anchor() const { return *selection.begin(); }
};

void RollController::commit(const NoteEdit& edit, const std::string& name) {
    if (editable_) host_.commitEdit(edit, name);
}

void RollController::reportDropped(const NoteEdit& edit) {
    if (edit.dropped < 1) return;
    menus().showToast(std::to_string(edit.dropped) + " note" + (edit.dropped == 1 ? "" : "s") +
                      " didn't fit before the loop's end");
}

void RollController::runMenuCommand(std::int64_t word, RollCommand::Case kind) {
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
    const Inputs in{host_.notes(), host_.selection(), host_.partLength()};
    if (performEdit(command, in)) return;
    if (performSelection(command, in)) return;
    if (performView(command, in)) return;
    performSettings(command, in);
}

bool RollController::performEdit(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    const auto& N = in.notes;
    const auto& S = in.selection;
    const QuarterNotes L(in.length);
    const QuarterNotes playhead(host_.position());
    const C kind = command.kind;
    switch (kind) {
        // ---- Clipboard ----
        case C::cut:
        case C::copy: {
            const std::optional<NoteClip> clip = NoteClip::copy(N, S);
            if (!clip) return true;
            host_.setClipboard(clip);
            if (kind == C::copy) {
                menus().showToast("Copied " + lowered(in.count()));
                return true;
            }
            commit(NoteEdit::deleteSelected(N, S), "Cut " + in.count());
            return true;
        }
        case C::paste:
        case C::pasteReplace: {
            const std::optional<NoteClip> clip = host_.clipboard();
            if (!clip) {
                menus().showToast("Nothing copied yet");
                return true;
            }
            const bool replace = kind == C::pasteReplace;
            const NoteEdit edit =
                NoteEditing::paste(clip->notes, N, replace, clip->span, playhead, L);
            commit(edit, replace ? "Paste Replace" : "Paste");
            reportDropped(edit);
            return true;
        }
        case C::duplicate:
        case C::repeatNotes: {
            if (S.empty()) return true;
            const double grid = snap().snapStep() > 0 ? snap().snapStep() : 0.25;
            const QuarterNotes span = NoteEditing::repeatStep(N, S, QuarterNotes(grid));
            const bool once = kind == C::duplicate;
            const std::int64_t copies = once ? 1 : command.get<std::int64_t>();
            const NoteEdit edit = RollEngine::repeatNotes(N, S, copies, span, L);
            commit(edit, (once ? "Duplicate " : "Repeat ") + in.count());
            reportDropped(edit);
            return true;
        }
        // ---- Deleting ----
        case C::deleteSelected:
        case C::deleteAndSelectNext: {
            if (S.empty()) return true;
            NoteEdit edit = NoteEdit::deleteSelected(N, S);
            if (kind == C::deleteAndSelectNext) {
                const std::int64_t next = *S.rbegin() + 1 - static_cast<std::int64_t>(S.size());
                edit.selection.clear();
                if (next >= 0 && next < static_cast<std::int64_t>(edit.notes.size()))
                    edit.selection.insert(next);
            }
            commit(edit, "Delete " + in.count());
            return true;
        }
        case C::deleteDuplicates:
            commit(NoteEditing::deleteDuplicates(N), "Delete Duplicates");
            return true;
        case C::deleteInsideCycle:
        case C::deleteOutsideCycle: {
            if (!snap().cycle()) {
                menus().showToast(std::string(noCycleText));
                return true;
            }
            if (kind == C::deleteInsideCycle)
                commit(NoteEditing::deleteInside(N, QuarterNotes(snap().cycle()->lower),
                                                 QuarterNotes(snap().cycle()->upper)),
                       "Delete Inside Cycle");
            else
                commit(NoteEditing::deleteOutside(N, QuarterNotes(snap().cycle()->lower),
                                                  QuarterNotes(snap().cycle()->upper)),
                       "Delete Outside Cycle");
            return true;
        }
        case C::deleteOutsideLoop:
            commit(RollEngine::deleteAfterEnd(N, L), "Delete Outside Loop");
            return true;
        case C::deleteUnselected:
            commit(NoteEditing::deleteUnselected(N, S), "Delete Unselected");
            return true;
        // ---- Position, pitch and length ----
        case C::transpose:
            if (S.empty()) return true;
            commit(NoteEditing::transpose(N, S, static_cast<int>(command.get<std::int64_t>())),
                   "Transpose " + in.count());
            audition().auditionSelection();
            return true;
        case C::nudge:
            if (S.empty()) return true;
            commit(NoteEditing::nudge(
                       N, S, QuarterNotes(snap().nudgeAmount() * command.get<std::int64_t>()), L),
                   "Nudge " + in.count());
            return true;
        case C::nudgeLength:
            if (S.empty()) return true;
            commit(NoteEditing::nudgeLength(
                       N, S, QuarterNotes(snap().nudgeAmount() * command.get<std::int64_t>()), L),
                   "Nudge Length");
            return true;
        case C::moveToPlayhead:
            commit(NoteEditing::moveTo(N, S, playhead, L), "Move to Playhead");
            return true;
        case C::moveToPlayheadAndSelectNext: {
            if (S.empty()) return true;
            NoteEdit edit = NoteEditing::moveTo(N, S, playhead, L);
            for (std::int64_t i = *S.rbegin() + 1; i < static_cast<std::int64_t>(N.size()); ++i) {
                if (S.contains(i)) continue;
                const auto found =
                    std::find(edit.notes.begin(), edit.notes.end(), N[static_cast<std::size_t>(i)]);
                if (found != edit.notes.end())
                    edit.selection = NoteSelection{found - edit.notes.begin()};
                break;
            }
            commit(edit, "Move to Playhead");
            return true;
        }
        case C::setNoteStart:
            commit(NoteEditing::setStart(N, S, playhead), "Set Note Start");
            return true;
        case C::setNoteEnd:
            commit(NoteEditing::setEnd(N, S, playhead, L), "Set Note End");
            return true;
        case C::splitAtPlayhead:
            commit(NoteEditing::split(N, in.selectionOrAll(), playhead), "Split Notes");
            return true;
        case C::splitAtCycle: {
            if (!snap().cycle()) {
                menus().showToast(std::string(noCycleText));
                return true;
            }
            const NoteEdit lower =
                NoteEditing::split(N, in.selectionOrAll(), QuarterNotes(snap().cycle()->lower));
            commit(NoteEditing::split(lower.notes, lower.selection,
                                      QuarterNotes(snap().cycle()->upper)),
                   "Split Notes");
            return true;
        }
        case C::join:
            commit(NoteEditing::join(N, S), "Join Notes");
            return true;
        case C::toggleMute: {
            if (S.empty()) return true;
            const std::int64_t anchor = in.anchor();
            const bool wasMuted = anchor >= 0 && anchor < static_cast<std::int64_t>(N.size()) &&
                                  N[static_cast<std::size_t>(anchor)].muted;
            commit(NoteEditing::toggleMute(N, S, anchor), wasMuted ? "Unmute Notes" : "Mute Notes");
            return true;
        }
        case C::shuffleLeft:
        case C::shuffleRight: {
            const bool left = kind == C::shuffleLeft;
            commit(NoteEditing::shuffle(N, S, left, L), left ? "Shuffle Left" : "Shuffle Right");
            return true;
        }
        case C::sameLength:
            if (S.empty()) return true;
            commit(NoteEditing::resize(N, S, in.anchor(), NoteEditing::Edge::end,
                                       NoteEditing::ResizeMode::sameLength, QuarterNotes(0),
                                       QuarterNotes(0), L),
                   "Same Length");
            return true;
        case C::sameVelocity: {
            if (S.empty()) return true;
            const std::int64_t anchor = in.anchor();
            std::vector<PartNote> notes = N;
            if (anchor >= 0 && anchor < static_cast<std::int64_t>(N.size())) {
                const std::uint8_t velocity = N[static_cast<std::size_t>(anchor)].velocity;
                for (const std::size_t i : NoteEditing::selectedIndices(S, N))
                    notes[i].velocity = velocity;
            }
            commit(NoteEdit::unchanged(std::move(notes), S), "Same Velocity");
            return true;
        }
        // ---- Timing, velocity and scale ----
        case C::quantize:
        case C::dequantize: {
            QuantizeSettings settings;
            if (const auto stored = host_.partSettings().quantizeSettings())
                settings = *stored;
            else
                settings.grid = snap().stepGrid();
            if (kind == C::dequantize) {
                commit(RollEngine::dequantize(settings, N, in.selectionOrAll(), L), "Dequantize");
                return true;
            }
            commit(RollEngine::quantize(settings, N, in.selectionOrAll(), L),
                   "Quantize " + (settings.grid ? settings.grid->label() : std::string()));
            return true;
        }
        case C::legato:
        case C::removeOverlaps:
        case C::timing:
        case C::velocity: {
            if (S.empty()) {
                menus().showToast(std::string(selectFirstText));
                return true;
            }
            if (kind == C::legato) {
                commit(RollEngine::legato(N, S), "Legato");
            } else if (kind == C::removeOverlaps) {
                commit(RollEngine::removeOverlaps(N, S), "Remove Overlaps");
            } else if (kind == C::timing) {
                const auto transform = command.get<NoteTiming::Transform>();
                commit(RollEngine::timing(N, S, transform, L), timingTitle(transform));
            } else {
                static std::mt19937_64 generator{std::random_device{}()};
                const auto transform = command.get<NoteVelocity::Transform>();
                commit(NoteVelocity::apply(transform, N, S, L, generator),
                       velocityTitle(transform));
            }
            return true;
        }
        case C::scaleQuantize: {
            const std::optional<Scale> scale =
                snap().chosenScale() ? snap().chosenScale() : snap().songKey();
            if (!scale) {
                menus().showToast(std::string(noScaleText));
                return true;
            }
            commit(ScaleQuantize::apply(N, in.selectionOrAll(), *scale),
                   "Scale Quantize " + scale->name());
            return true;
        }
        // ---- Lane ----
        case C::clearLane: {
            if (!display().laneKind()) {
                menus().showToast("The velocity lane can't be cleared");
                return true;
            }
            const auto events =
                RollEngine::removeKind(host_.partSettings().controllers(), *display().laneKind());
            if (editable_)
                host_.partSettings().commitControllers(events, std::nullopt,
                                                       "Clear " + display().laneKind()->label());
            return true;
        }
        case C::sustainToLength: {
            const std::vector<ControllerEvent>& events = host_.partSettings().controllers();
            const auto sustained = ControllerEditing::sustainToLength(N, events);
            if (sustained.events == events) {
                menus().showToast("No sustain pedal in this part");
                return true;
            }
            if (editable_)
                host_.partSettings().commitControllers(sustained.events, sustained.notes,
                                                       "Convert Sustain to Note Length");
            return true;
        }
        // ---- Forwarded to the host ----
        case C::setQuantize:
            host_.partSettings().quantize(command.get<std::optional<QuantizeSettings>>());
            return true;
        case C::setGateTime:
            host_.partSettings().applyGateTime(command.get<std::optional<GateTime>>());
            return true;
        case C::setExpression:
            host_.partSettings().applyExpression(command.get<std::optional<PartExpression>>());
            return true;
        case C::undo:
        case C::redo: {
            const bool back = kind == C::undo;
            if (!(back ? host_.history().canUndo() : host_.history().canRedo())) return true;
            const std::optional<std::string> name =
                back ? host_.history().undoName() : host_.history().redoName();
            if (back)
                host_.history().undo();
            else
                host_.history().redo();
            if (name) menus().showToast((back ? "Undo " : "Redo ") + *name);
            return true;
        }
        case C::togglePlay:
            host_.transport().togglePlay();
            return true;
        case C::returnToStart:
            host_.transport().returnToStart();
            zoom().setScrollRequest(RollPoint{0, zoom().viewport().y});
            return true;
        default:
            return false;
    }
}

bool RollController::performSelection(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    const auto& N = in.notes;
    const auto& S = in.selection;
    const auto count = static_cast<std::int64_t>(N.size());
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
            next = NoteSelection::following(N, S, QuarterNotes(host_.cursor()));
            break;
        case C::selectFollowingSamePitch:
            next = NoteSelection::followingSamePitch(N, S);
            break;
        case C::selectInsideCycle:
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
    host_.setSelection(next);
    return true;
}

bool RollController::performView(const RollCommand& command, const Inputs& in) {
    using C = RollCommand::Case;
    switch (command.kind) {
        case C::zoomHorizontally:
            zoom().zoomHorizontally(command.get<double>(), zoom().viewportCenter().x);
            return true;
        case C::zoomVertically:
            zoom().zoomVertically(command.get<double>(), zoom().viewportCenter().y);
            return true;
        case C::zoomToFit:
            zoom().zoomToFit(!in.selection.empty());
            return true;
        case C::scrollToNotes:
            zoom().reveal(zoom().frameOfNotes(in.selectionOrAll()));
            return true;
        case C::toggleFollow:
            audition().setFollow(!audition().follow());
            return true;
        case C::toggleToolMenu:
            if (menus().toolMenuAt()) {
                setTool(RollTool::pointer);
                menus().setToolMenuAt(std::nullopt);
            } else {
                menus().setToolMenuAt(gesture().hover() ? *gesture().hover()
                                                        : zoom().viewportCenter());
            }
            return true;
        case C::cycleLane: {
            std::vector<std::optional<ControllerKind>> lanes{std::nullopt};
            if (host_.partSettings().isSongPart())
                for (const ControllerKind& kind : ControllerKind::common())
                    lanes.emplace_back(kind);
            const auto n = static_cast<std::int64_t>(lanes.size());
            const auto found = std::find(lanes.begin(), lanes.end(), display().laneKind());
            const std::int64_t i = found == lanes.end() ? 0 : found - lanes.begin();
            const std::int64_t at = (((i + command.get<std::int64_t>()) % n) + n) % n;
            display().setLaneKind(lanes[static_cast<std::size_t>(at)]);
            if (!display().showLane()) display().setShowLane(true);
            return true;
        }
        case C::toggleLane:
            display().toggleLane();
            return true;
        case C::toggleCollapse: {
            zoom().setCollapse(!zoom().collapse());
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
            menus().setToolMenuAt(std::nullopt);
            return true;
        case C::setNudgeValue:
            snap().setNudgeValue(command.get<RollNudgeValue>());
            return true;
        case C::toggleSnap:
            snap().setSnapOn(!snap().snapOn());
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
            snap().setFineNextDrag(true);
            menus().showToast("Next drag ignores the grid");
            return true;
        case C::toggleSnapToScale: {
            const std::optional<Scale> scale =
                snap().chosenScale() ? snap().chosenScale() : snap().songKey();
            if (!scale && !snap().snapToScale()) {
                menus().showToast(std::string(noScaleText));
                return true;
            }
            snap().setSnapToScale(!snap().snapToScale());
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
