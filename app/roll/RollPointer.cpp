// The pointer's gestures in the note grid common to every tool: the press, the drag grid,
// the time handles, selecting, moving, copying, resizing and the selection box. Nothing
// reaches the host's notes before the release, which commits once.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "app/roll/RollController.h"
#include "app/roll/RollEngine.h"
#include "core/editing/NoteMoves.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/NoteSummary.h"
#include "core/editing/NoteTiming.h"

namespace cadrillo {

namespace {

// Turns pointer events into one running gesture, held in interaction_. pointerDown chooses it from
// the modifiers, the time handles and the note under the pointer, and keeps a copy of the notes
// and selection as they were at the press. Moving, resizing and stretching compute every preview
// afresh from that copy, so rounding does not add up during a drag. pointerUp commits a preview
// that differs from the copy, and endInteraction then clears the shared state. The selection and
// the cursor, unlike the notes, change on the host at once. Gestures of the remaining tools pass
// through pressTool, dragTool and releaseTool.
double distance(RollPoint a, RollPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Selections are plain index sets and may not fit the list they are used with, so lookups ask here
// before indexing. The sign is tested before the cast to an unsigned type.
bool valid(std::int64_t index, const std::vector<PartNote>& notes) {
    return index >= 0 && static_cast<std::size_t>(index) < notes.size();
}

// Gives nothing when no selected index is valid. dragMove compares the result before and after an
// edit to learn how far the pitch moved, without having to find the dragged note in the edited
// list.
std::optional<int> highestSelected(const std::vector<PartNote>& notes,
                                   const NoteSelection& selection) {
    std::optional<int> top;
    for (const std::int64_t i : selection)
        if (valid(i, notes)) top = std::max(top.value_or(0), int{notes[i].pitch});
    return top;
}

std::optional<double> earliestSelected(const std::vector<PartNote>& notes,
                                       const NoteSelection& selection) {
    std::optional<double> first;
    for (const std::int64_t i : selection)
        if (valid(i, notes))
            first = std::min(first.value_or(notes[i].start.value()), notes[i].start.value());
    return first;
}

// The resized anchor in the edit: its pitch and start, else its pitch alone.
std::optional<PartNote> resizedAnchor(const NoteEdit& edit, const PartNote& anchor) {
    // Resizing at the start edge shifts the anchor's start, so an exact match may not exist; the
    // first selected note of the same pitch is then the answer. Starts within 1e-9 count as equal,
    // which absorbs floating-point error.
    std::optional<PartNote> samePitch;
    for (const std::int64_t i : edit.selection) {
        if (!valid(i, edit.notes)) continue;
        const PartNote& note = edit.notes[i];
        if (note.pitch != anchor.pitch) continue;
        if (std::abs((note.start - anchor.start).value()) <= 1e-9) return note;
        if (!samePitch) samePitch = note;
    }
    return samePitch;
}

std::string moveName(const RollInteraction::Move& move, const NoteEdit& preview) {
    // Option can be pressed after the drag began, when move.copy is still false; a preview with
    // more notes than the base reveals such a copy. Three selected notes then give "Copy 3 Notes".
    const bool copied = move.copy || preview.notes.size() > move.base.size();
    const std::string count =
        move.selection.size() == 1 ? "Note" : std::to_string(move.selection.size()) + " Notes";
    return (copied ? "Copy " : "Move ") + count;
}

}  // namespace

// The order decides between combinations: Control with Option is tested first, so holding Command
// as well still gives zoom. Control alone leaves the tool as it is and acts on the drag grid
// instead.
RollTool RollController::toolInEffect(Modifiers modifiers) const {
    const bool control = RollKeys::control(modifiers);
    const bool option = RollKeys::option(modifiers);
    const bool command = RollKeys::command(modifiers);
    if (control && option) return RollTool::zoom;
    if (control && command) return RollTool::velocity;
    if (command && !control) return commandTool_;
    return tool_;
}

// A result of 0 means no grid. Control quarters the snap step but stays at or above the shortest
// note: a step of 1 gives 0.25, and with snapping off the minimum length takes over. Shift with
// Control goes down to one tick, and fineNextDrag_ overrides them all.
double RollController::dragGrid(Modifiers modifiers) const {
    if (fineNextDrag_) return 0;
    if (!RollKeys::control(modifiers)) return snapStep();
    if (RollKeys::shift(modifiers)) return 1.0 / noteTicksPerQuarter;
    return std::max(snapStep() * 0.25, NoteEditing::minimumLength.value());
}

// Follows the preview while there is one, so the handles travel with the edit. An empty selection
// or a span without width gives nothing, because dragStretch divides by the width.
std::optional<RollController::Span> RollController::timeHandleSpan() const {
    if (!timeHandles_ || touch_) return std::nullopt;
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    const NoteSelection selection = preview_ ? preview_->selection : host_.selection();
    std::optional<Span> span;
    for (const std::int64_t i : selection) {
        if (!valid(i, notes)) continue;
        const double start = notes[i].start.value();
        const double end = (notes[i].start + notes[i].length).value();
        if (!span) span = Span{start, end};
        span->lower = std::min(span->lower, start);
        span->upper = std::max(span->upper, end);
    }
    if (!span || span->lower >= span->upper) return std::nullopt;
    return span;
}

double RollController::quarterAt(double x) const {
    const double length = metrics().lengthQuarters;
    // A pointer beyond either end yields 0 or the length. The inner max keeps the upper bound from
    // dropping below 0, since std::clamp requires ordered bounds.
    return std::clamp(x / quarterWidth_, 0.0, std::max(length, 0.0));
}

void RollController::pointerDown(Modifiers modifiers, RollPoint point) {
    if (!editable_) return;
    // A gesture still open, its release not having come, is dropped before the notes and selection
    // are copied for the new press.
    if (interaction_) cancelInteraction();
    const RollTool tool = toolInEffect(modifiers);
    Press press{modifiers, point, metrics(), host_.notes(), host_.selection(), std::nullopt};
    press.hit = press.metrics.hitTest(press.notes, touch_, point);
    setToolMenuAt(std::nullopt);
    setShortcutMenuAt(std::nullopt);

    // The handles are tried before notes and tools, so a press less than 6 from either end of the
    // span stretches at any height. The opposite end becomes the fixed anchor: grabbing the end of
    // a selection from 4 to 8 holds 4 in place. If both ends are within reach, the lower one wins.
    if (const auto span = timeHandleSpan()) {
        const auto handle = [&](double at) { return std::abs(point.x - at * quarterWidth_) < 6; };
        if (handle(span->lower)) {
            setInteraction(
                RollInteraction::Stretch{span->upper, span->lower, press.notes, press.selection});
            return;
        }
        if (handle(span->upper)) {
            setInteraction(
                RollInteraction::Stretch{span->lower, span->upper, press.notes, press.selection});
            return;
        }
    }

    const bool selecting = tool == RollTool::pointer || tool == RollTool::finger;
    if (press.hit && (selecting || tool == RollTool::pencil)) {
        pressNote(press, tool, press.hit->index, press.hit->zone);
        return;
    }
    if (selecting) {
        double p = quarterAt(point.x);
        // Goes to the grid line at or before the pointer: with a step of 0.25, 1.3 becomes 1.25.
        // The added 1e-9 stops a position a hair under a line from falling back a whole step.
        if (const double g = snapStep(); g > 0) p = g * std::floor(p / g + 1e-9);
        host_.setCursor(p);
        const bool shift = RollKeys::shift(modifiers);
        if (!shift) host_.setSelection({});
        setInteraction(RollInteraction::Marquee{point, shift, host_.selection()});
        return;
    }
    pressTool(press, tool);
}

void RollController::pressNote(const Press& press, RollTool tool, std::size_t index,
                               RollMetrics::Zone zone) {
    const auto i = static_cast<std::int64_t>(index);
    const PartNote& note = press.notes[index];
    NoteSelection selection = press.selection;
    // Shift toggles the note. Without it, an unselected note replaces the selection, while an
    // already selected one leaves it whole, so that a group can be dragged by any of its notes.
    if (RollKeys::shift(press.modifiers)) {
        if (!selection.erase(i)) selection.insert(i);
    } else if (!selection.contains(i)) {
        selection = {i};
    }
    host_.setSelection(selection);
    sound(note.pitch);
    setHelpTag(HelpTag{noteName(note.pitch), press.point});

    const auto move = [&] {
        setInteraction(RollInteraction::Move{i, press.point, RollKeys::option(press.modifiers),
                                             press.notes, selection});
    };
    const auto resize = [&](NoteEditing::Edge edge) {
        setInteraction(RollInteraction::Resize{i, edge, press.point, press.notes, selection});
    };
    // The pencil takes a note pressed on its body as the default for notes drawn later. If Shift
    // has just deselected the note, no move starts, as it would not be among the moved notes.
    if (tool == RollTool::pencil && zone == RollMetrics::Zone::body) {
        host_.setDefaultNote(note);
        if (selection.contains(i)) move();
        return;
    }
    if (!selection.contains(i)) return;
    // The finger resizes from the end wherever the note was pressed; the other tools go by the
    // zone.
    if (tool == RollTool::finger) return resize(NoteEditing::Edge::end);
    switch (zone) {
        case RollMetrics::Zone::start:
            return resize(NoteEditing::Edge::start);
        case RollMetrics::Zone::end:
            return resize(NoteEditing::Edge::end);
        case RollMetrics::Zone::body:
            return move();
    }
}

void RollController::sound(int pitch) {
    // Clamped before the narrowing cast, which would otherwise wrap an out-of-range pitch round to
    // another one.
    if (midiOut_) host_.previewNote(static_cast<std::uint8_t>(std::clamp(pitch, 0, 255)));
}

void RollController::pointerDragged(Modifiers modifiers, RollPoint point) {
    if (!interaction_) return;
    // Read at each movement, so pressing or releasing Control takes effect during the drag. A
    // press that opened no gesture, such as a scissors cut, has already returned above.
    const double grid = dragGrid(modifiers);
    Interaction& now = *interaction_;
    if (const auto* move = std::get_if<RollInteraction::Move>(&now))
        return dragMove(*move, modifiers, point, grid);
    if (const auto* resize = std::get_if<RollInteraction::Resize>(&now))
        return dragResize(*resize, modifiers, point, grid);
    if (const auto* marquee = std::get_if<RollInteraction::Marquee>(&now))
        return dragMarquee(*marquee, point);
    if (const auto* stretch = std::get_if<RollInteraction::Stretch>(&now))
        return dragStretch(*stretch, point, grid);
    dragTool(now, modifiers, point, grid);
}

void RollController::dragMove(const RollInteraction::Move& move, Modifiers modifiers,
                              RollPoint point, double grid) {
    const RollMetrics m = metrics();
    const double dx = point.x - move.start.x;
    const double dy = point.y - move.start.y;
    const PartNote& anchor = move.base[move.anchor];
    // y grows downwards while pitch grows upwards, hence the sign: with rows 16 high, a dy of -32
    // is -2 rows and raises the pitch by 2. In a collapsed grid neighbouring rows need not be a
    // semitone apart, so the change is found through the row the anchor would land on.
    const int rows = static_cast<int>(std::round(dy / rowHeight_));
    int pitchChange = -rows;
    if (m.collapsed)
        pitchChange =
            m.collapsed->pitchAt(m.collapsed->nearestRow(anchor.pitch) + rows) - anchor.pitch;
    auto limit = NoteEditing::DragLimit::none;
    // Shift inverts the limit setting, turning it on when off and off when on. The axis with the
    // larger movement so far wins, and a tie counts as horizontal, so the direction can still
    // switch during the drag.
    if (limitDragging() != RollKeys::shift(modifiers))
        limit = std::abs(dy) <= std::abs(dx) ? NoteEditing::DragLimit::horizontal
                                             : NoteEditing::DragLimit::vertical;
    const bool copy = move.copy || RollKeys::option(modifiers);
    NoteEdit edit =
        NoteEditing::move(move.base, move.selection, pitchChange, m.lowest, m.highest, limit, copy,
                          relativeSnap_, dx / quarterWidth_, grid, host_.partLength());

    // Sounded once per change of the dragged pitch, not per movement.
    const int h0 = highestSelected(move.base, move.selection).value_or(anchor.pitch);
    // Infers the dragged note's pitch from how far the highest selected note moved. With the
    // anchor at 60 and the top moving from 67 to 69, it gives 62. This includes any limit the edit
    // applied, which the raw pointer distance would not.
    const auto pitchIn = [&](const NoteEdit& e) {
        return std::clamp(anchor.pitch + highestSelected(e.notes, e.selection).value_or(h0) - h0, 0,
                          255);
    };
    const int pitch = pitchIn(edit);
    const int previous = preview_ ? pitchIn(*preview_) : anchor.pitch;
    if (pitch != previous) sound(pitch);

    // The anchor keeps its distance from the earliest selected note, so its new start is the
    // edit's earliest start plus that distance. It must be read before the edit is moved into the
    // preview.
    const double start =
        earliestSelected(edit.notes, edit.selection).value_or(0) +
        (anchor.start.value() - earliestSelected(move.base, move.selection).value_or(0));
    std::string text = gridPosition().label(start) + "   " + noteName(pitch);
    if (pitch != anchor.pitch) {
        char difference[16];
        std::snprintf(difference, sizeof difference, "  %+d", pitch - anchor.pitch);
        text += difference;
    }
    setPreview(std::move(edit));
    std::vector<PartNote> ghosts;
    for (const std::int64_t i : move.selection)
        if (valid(i, move.base)) ghosts.push_back(move.base[i]);
    setGhosts(std::move(ghosts));
    setHelpTag(HelpTag{text, point});
}

void RollController::dragResize(const RollInteraction::Resize& resize, Modifiers modifiers,
                                RollPoint point, double grid) {
    using Mode = NoteEditing::ResizeMode;
    const bool shift = RollKeys::shift(modifiers);
    // Option counts here only together with Shift; alone it leaves the relative mode.
    const Mode mode = shift && RollKeys::option(modifiers) ? Mode::sameLength
                      : shift                              ? Mode::sameEnd
                                                           : Mode::relative;
    NoteEdit edit =
        NoteEditing::resize(resize.base, resize.selection, resize.anchor, resize.edge, mode,
                            (point.x - resize.start.x) / quarterWidth_, grid, host_.partLength());
    const auto anchor = resizedAnchor(edit, resize.base[resize.anchor]);
    setPreview(std::move(edit));
    if (anchor) setHelpTag(HelpTag{"Length  " + gridPosition().lengthLabel(anchor->length), point});
}

void RollController::dragMarquee(const RollInteraction::Marquee& marquee, RollPoint point) {
    const RollRect box{std::min(point.x, marquee.start.x), std::min(point.y, marquee.start.y),
                       std::abs(point.x - marquee.start.x), std::abs(point.y - marquee.start.y)};
    setMarquee(box);
    const RollMetrics m = metrics();
    const double from = quarterAt(box.left());
    // Keeps the range wider than nothing when the box has no width, as on a purely vertical drag.
    const double to = std::max(quarterAt(box.right()), from + 1e-9);
    NoteSelection hit =
        RollEngine::inBox(host_.notes(), m.pitch(box.bottom()), m.pitch(box.top()), from, to);
    // The base is the selection at the press, so a note that leaves the box again is dropped
    // unless it was selected beforehand.
    if (marquee.additive) hit.insert(marquee.base.begin(), marquee.base.end());
    host_.setSelection(hit);
}

void RollController::dragStretch(const RollInteraction::Stretch& stretch, RollPoint point,
                                 double grid) {
    if (std::abs(stretch.edge - stretch.anchor) <= 1e-9) return;
    double p = quarterAt(point.x);
    if (grid > 0) p = grid * std::round(p / grid);
    // The factor is the new distance from the anchor over the old one: anchor 4, edge 8 and
    // pointer at 6 give 0.5, shown as 50%. The test above keeps the divisor from being zero.
    const double factor = (p - stretch.anchor) / (stretch.edge - stretch.anchor);
    setPreview(NoteTiming::stretch(stretch.base, stretch.selection, stretch.anchor, factor,
                                   host_.partLength()));
    char text[48];
    std::snprintf(text, sizeof text, "Stretch %.0f%%", factor * 100);
    setHelpTag(HelpTag{text, point});
}

void RollController::pointerUp(RollPoint point) {
    // Keeps a press without effect, or a drag back to the start, from adding an undo step.
    const auto changed = [&](const std::vector<PartNote>& base) {
        return preview_ && preview_->notes != base;
    };
    if (!interaction_) {
        if (preview_) commit(*preview_, "Edit");
    } else if (const auto* move = std::get_if<RollInteraction::Move>(&*interaction_)) {
        if (changed(move->base)) commit(*preview_, moveName(*move, *preview_));
    } else if (const auto* resize = std::get_if<RollInteraction::Resize>(&*interaction_)) {
        if (changed(resize->base)) {
            if (const auto anchor = resizedAnchor(*preview_, resize->base[resize->anchor]))
                host_.setDefaultNote(*anchor);
            commit(*preview_, "Resize Notes");
        }
    } else if (const auto* marquee = std::get_if<RollInteraction::Marquee>(&*interaction_)) {
        // A touch that moved less than 3 counts as a tap and clears the selection, even one that
        // Shift had kept.
        if (touch_ && distance(point, marquee->start) < 3) host_.setSelection({});
    } else if (const auto* stretch = std::get_if<RollInteraction::Stretch>(&*interaction_)) {
        if (changed(stretch->base)) commit(*preview_, "Time Stretch");
    } else {
        releaseTool(*interaction_, point);
    }
    endInteraction();
}

// Must run after the commit, because pointerUp reads the gesture and the preview until then.
// Clearing fineNextDrag_ here limits it to a single gesture.
void RollController::endInteraction() {
    setFineNextDrag(false);
    setInteraction(std::nullopt);
    setPreview(std::nullopt);
    setGhosts({});
    setMarquee(std::nullopt);
    setZoomBox(std::nullopt);
    setHelpTag(std::nullopt);
}

void RollController::cancelInteraction() {
    // Soloed keys are held down on the host and endInteraction does not release them, so they
    // would go on sounding.
    if (interaction_ && std::holds_alternative<RollInteraction::Solo>(*interaction_)) stopSoloing();
    endInteraction();
}

}  // namespace cadrillo
