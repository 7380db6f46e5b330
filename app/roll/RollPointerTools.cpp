// The drawing and one-click tools under the pointer: pencil on empty grid, eraser, scissors,
// join, mute, solo, zoom, quantize, brush and velocity. Paint, eraser and brush build on the
// last preview; the others recompute it from the press's copy.

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app/roll/RollController.h"
#include "app/roll/RollEngine.h"
#include "core/editing/NoteDrawing.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/NoteVelocity.h"

namespace cadrillo {

namespace {

// Carries out the tools that pressNote does not handle, in three steps. pressTool either commits
// at once, as scissors, join and mute do, or opens a gesture and often a first preview. dragTool
// updates that preview for each movement and replaces the gesture when it must remember the last
// cell or the notes touched. releaseTool commits the preview or applies the zoom, and the caller
// clears the gesture. Solo edits no notes: it holds keys down on the host and tracks them in
// soloing_, which has to be emptied through stopSoloing.
std::uint8_t midiPitch(int pitch) {
    return static_cast<std::uint8_t>(std::clamp(pitch, 0, 127));
}

std::string velocityText(int velocity) {
    return "Velocity " + std::to_string(velocity);
}

}  // namespace

// Passes through the scale snapping, so the pencil and the brush draw on scale pitches while that
// is on.
int RollController::rowPitch(double y) const {
    return scalePitch(metrics().pitch(y));
}

// Always holds a value, which lets callers dereference it unchecked: the part's own settings if it
// has them, otherwise default settings with the grid nearest to hand, that of the current step.
std::optional<QuantizeSettings> RollController::sweepSettings() const {
    if (auto settings = host_.quantizeSettings()) return settings;
    QuantizeSettings settings;
    settings.grid = stepGrid();
    return settings;
}

// Selects the notes of the result that have no counterpart in the earlier list. Each earlier note
// can be matched once, so duplicates are counted properly: two equal notes before and three after
// leave one added, the last. The search compares every pair in the worst case, so its cost grows
// with the product of both sizes.
NoteEdit RollController::addedNotesEdit(const std::vector<PartNote>& result,
                                        const std::vector<PartNote>& before) {
    std::vector<bool> matched(before.size(), false);
    NoteSelection added;
    for (std::size_t i = 0; i < result.size(); ++i) {
        bool found = false;
        for (std::size_t j = 0; j < before.size() && !found; ++j) {
            if (matched[j] || !(before[j] == result[i])) continue;
            matched[j] = true;
            found = true;
        }
        if (!found) added.insert(static_cast<std::int64_t>(i));
    }
    return NoteEdit{result, added, 0};
}

void RollController::pressTool(const Press& press, RollTool tool) {
    const double p = quarterAt(press.point.x);
    const double length = host_.partLength();
    const auto i = press.hit ? static_cast<std::int64_t>(press.hit->index) : -1;
    // A press on an unselected note acts on that note alone, and a press on a selected one acts on
    // the whole selection.
    const NoteSelection target =
        press.hit && !press.selection.contains(i) ? NoteSelection{i} : press.selection;
    switch (tool) {
        case RollTool::pointer:
        case RollTool::finger:
            return;
        case RollTool::pencil: {
            const int pitch = rowPitch(press.point.y);
            const PartNote note = host_.defaultNote();
            const double g0 = snapStep();
            const bool unsnapped =
                RollKeys::shift(press.modifiers) && RollKeys::control(press.modifiers);
            NoteEdit edit =
                NoteEditing::pencilNote(press.notes, pitch, note, unsnapped, p, g0, length);
            // Both copies are taken before the edit is moved into the preview, which leaves it
            // without its contents.
            const NoteSelection made = edit.selection;
            const std::vector<PartNote> drawn = edit.notes;
            setPreview(std::move(edit));
            sound(pitch);
            // Shift turns the press into painting a row of notes at one pitch; without it, the
            // drag sets the length of the single note just made. If no note was made there is
            // nothing to lengthen and no gesture opens.
            if (RollKeys::shift(press.modifiers)) {
                const double cell = NoteEditing::snapPosition(p, p, g0, note.length).value();
                setInteraction(
                    RollInteraction::PencilPaint{cell, p, midiPitch(pitch), press.notes});
            } else if (!made.empty()) {
                setInteraction(RollInteraction::PencilLength{*made.begin(), drawn, press.notes});
            }
            return;
        }
        case RollTool::eraser:
            // The gesture opens even on empty grid, so an eraser drag may begin beside the notes
            // and delete those it meets.
            setInteraction(RollInteraction::Erase{press.notes});
            if (press.hit) setPreview(NoteEdit::deleteSelected(press.notes, target));
            return;
        case RollTool::scissors: {
            if (!press.hit) return;
            double q = p;
            // Cuts at the nearest grid line rather than the one before: with a step of 0.25, a
            // press at 1.3 cuts at 1.25 and one at 1.4 at 1.5.
            if (const double g0 = snapStep(); g0 > 0) q = g0 * std::round(q / g0);
            commit(NoteEditing::split(press.notes, target, q), "Split Notes");
            return;
        }
        case RollTool::join:
            // Joining needs a selected note under the pointer; a press elsewhere does nothing.
            if (press.hit && press.selection.contains(i))
                commit(NoteEditing::join(press.notes, press.selection), "Join Notes");
            return;
        case RollTool::mute:
            // The pressed note's state names the undo step for the whole target, even when the
            // target mixes muted and sounding notes.
            if (press.hit)
                commit(NoteEditing::toggleMute(press.notes, target, i),
                       press.notes[i].muted ? "Unmute Notes" : "Mute Notes");
            return;
        case RollTool::solo:
            setInteraction(RollInteraction::Solo{});
            updateSolo(press.point);
            return;
        case RollTool::zoom:
            setInteraction(RollInteraction::ZoomBox{press.point});
            return;
        case RollTool::quantize:
            if (!press.hit) return;
            // The preview appears at the press, so a click without a drag still quantizes on
            // release.
            setPreview(RollEngine::quantize(*sweepSettings(), press.notes, target, length));
            setInteraction(RollInteraction::QuantizeSweep{target});
            return;
        case RollTool::brush: {
            const int pitch = rowPitch(press.point.y);
            const BrushPattern pattern = effectiveBrushPattern();
            double c = p;
            // Cells are whole multiples of the pattern's span, counted from the start: with a span
            // of 1, a press at 2.7 paints from 2. A span of zero would divide by zero, so the
            // position is then used as it is.
            if (const double span = pattern.span.value(); span > 0)
                c = span * std::floor(c / span + 1e-9);
            const auto painted = NoteEditing::brush(press.notes, pattern, pitch, c, length);
            setPreview(addedNotesEdit(painted.notes, press.notes));
            sound(pitch);
            setInteraction(RollInteraction::Brush{c, midiPitch(pitch),
                                                  RollKeys::shift(press.modifiers), press.notes});
            return;
        }
        case RollTool::velocity: {
            if (!press.hit) return;
            NoteSelection selection = target;
            // Shift adds an unselected note to the selection instead of working on it alone.
            if (!press.selection.contains(i) && RollKeys::shift(press.modifiers)) {
                selection = press.selection;
                selection.insert(i);
            }
            host_.setSelection(selection);
            setInteraction(RollInteraction::Velocity{i, press.point, press.notes, selection});
            setHelpTag(HelpTag{velocityText(press.notes[i].velocity), press.point});
            return;
        }
    }
}

bool RollController::dragTool(Interaction& interaction, Modifiers modifiers, RollPoint point,
                              double grid) {
    const double length = host_.partLength();
    if (const auto* pencil = std::get_if<RollInteraction::PencilLength>(&interaction)) {
        const double start = pencil->base[pencil->index].start.value();
        double end = quarterAt(point.x);
        if (grid > 0) end = grid * std::round(end / grid);
        // The note is at least one grid step long, or the minimum length if that is greater.
        // Starting at 1 with a grid of 0.25, a pointer at 1.1 rounds to 1 and is raised to 1.25.
        // The part's end is applied last, so it takes precedence over that minimum.
        const double shortest =
            grid > NoteEditing::minimumLength.value() ? grid : NoteEditing::minimumLength.value();
        end = std::min(std::max(end, start + shortest), length);
        // Starts from the list as drawn at the press, in which the index still points at the new
        // note.
        std::vector<PartNote> notes = pencil->base;
        notes[pencil->index].length = end - start;
        setPreview(NoteEdit{std::move(notes), {pencil->index}, 0});
        setHelpTag(HelpTag{"Length  " + gridPosition().lengthLabel(end - start), point});
        return true;
    }
    if (const auto* paint = std::get_if<RollInteraction::PencilPaint>(&interaction)) {
        const PartNote note = host_.defaultNote();
        const double cell =
            NoteEditing::snapPosition(quarterAt(point.x), paint->origin, grid, note.length).value();
        // Movement within the same cell paints nothing, otherwise each small movement would add
        // another note there.
        if (std::abs(cell - paint->lastCell) <= 1e-9 || !preview_) return true;
        const NoteEdit edit =
            NoteEditing::pencilNote(preview_->notes, paint->pitch, note, false, cell, grid, length);
        // Each new note reorders the list, so the painted notes are found anew rather than
        // by their former places.
        setPreview(addedNotesEdit(edit.notes, paint->before));
        // Copied first, because paint points into the gesture that setInteraction replaces.
        RollInteraction::PencilPaint next = *paint;
        next.lastCell = cell;
        setInteraction(std::move(next));
        return true;
    }
    if (std::holds_alternative<RollInteraction::Erase>(interaction)) {
        // Notes already erased are absent from the preview, so the hit test and the index both
        // refer to what remains. It is a copy, since setPreview replaces the list it came from.
        const std::vector<PartNote> notes = preview_ ? preview_->notes : host_.notes();
        if (const auto hit = metrics().hitTest(notes, touch_, point))
            setPreview(NoteEdit::deleteSelected(
                notes, NoteSelection{static_cast<std::int64_t>(hit->index)}));
        return true;
    }
    if (const auto* zoom = std::get_if<RollInteraction::ZoomBox>(&interaction)) {
        setZoomBox(RollRect{std::min(point.x, zoom->start.x), std::min(point.y, zoom->start.y),
                            std::abs(point.x - zoom->start.x), std::abs(point.y - zoom->start.y)});
        return true;
    }
    if (const auto* sweep = std::get_if<RollInteraction::QuantizeSweep>(&interaction)) {
        // Both the hit test and the edit use the host's notes, which do not change before the
        // release. The touched indices therefore stay valid, and each note is quantized from its
        // original position, not from an earlier preview.
        const std::vector<PartNote>& notes = host_.notes();
        const auto hit = metrics().hitTest(notes, touch_, point);
        if (!hit || sweep->touched.contains(static_cast<std::int64_t>(hit->index))) return true;
        NoteSelection touched = sweep->touched;
        touched.insert(static_cast<std::int64_t>(hit->index));
        setPreview(RollEngine::quantize(*sweepSettings(), notes, touched, length));
        setInteraction(RollInteraction::QuantizeSweep{std::move(touched)});
        return true;
    }
    if (const auto* brush = std::get_if<RollInteraction::Brush>(&interaction)) {
        const BrushPattern pattern = effectiveBrushPattern();
        double c = quarterAt(point.x);
        if (const double span = pattern.span.value(); span > 0)
            c = span * std::floor(c / span + 1e-9);
        // With Shift held at the press, the brush keeps its first pitch whatever the height of the
        // pointer.
        const int pitch = brush->samePitch ? brush->pitch : rowPitch(point.y);
        if ((std::abs(c - brush->lastCell) <= 1e-9 && pitch == brush->pitch) || !preview_)
            return true;
        const auto painted = NoteEditing::brush(preview_->notes, pattern, pitch, c, length);
        setPreview(addedNotesEdit(painted.notes, brush->before));
        if (pitch != brush->pitch) sound(pitch);
        setInteraction(
            RollInteraction::Brush{c, midiPitch(pitch), brush->samePitch, brush->before});
        return true;
    }
    if (const auto* velocity = std::get_if<RollInteraction::Velocity>(&interaction)) {
        // Command with Control is what selects the velocity tool from another one, so there
        // Control does not ask for finer steps. Dragging up by 20 adds 10, or 5 with Control
        // alone; the minus sign below turns y, which grows downwards, into an increase.
        const double divisor =
            RollKeys::control(modifiers) && !RollKeys::command(modifiers) ? 4 : 2;
        const auto delta =
            static_cast<std::int64_t>(std::round(-(point.y - velocity->start.y) / divisor));
        const bool option = RollKeys::option(modifiers);
        // Shift matters only along with Option, and then the anchor note sets the common value.
        const auto mode = RollKeys::shift(modifiers) && option
                              ? NoteVelocity::DragMode::same(velocity->anchor)
                          : option ? NoteVelocity::DragMode::pastLimits()
                                   : NoteVelocity::DragMode::relative();
        NoteEdit edit = NoteVelocity::drag(velocity->base, velocity->selection, delta, mode);
        int shown = 0;
        // For one dragged note the tag shows the highest velocity in the edit's selection, falling
        // back to the old value. For several it shows that of the first selected index. Either is
        // read before the edit is moved away.
        if (velocity->selection.size() == 1) {
            shown = velocity->base[velocity->anchor].velocity;
            bool any = false;
            for (const std::int64_t j : edit.selection) {
                if (j < 0 || static_cast<std::size_t>(j) >= edit.notes.size()) continue;
                shown = any ? std::max<int>(shown, edit.notes[j].velocity) : edit.notes[j].velocity;
                any = true;
            }
        } else {
            const std::int64_t first = edit.selection.empty() ? 0 : *edit.selection.begin();
            if (static_cast<std::size_t>(first) < edit.notes.size())
                shown = edit.notes[first].velocity;
        }
        setPreview(std::move(edit));
        setHelpTag(HelpTag{velocityText(shown), point});
        return true;
    }
    if (std::holds_alternative<RollInteraction::Solo>(interaction)) {
        updateSolo(point);
        return true;
    }
    return false;
}

bool RollController::releaseTool(const Interaction& interaction, RollPoint point) {
    const auto changed = [&](const std::vector<PartNote>& before) {
        return preview_ && preview_->notes != before;
    };
    if (const auto* pencil = std::get_if<RollInteraction::PencilLength>(&interaction)) {
        // No comparison with the earlier notes here: the press itself made the note, so a click
        // without a drag must still add it. Its final length also becomes the default for the next
        // one.
        const NoteEdit edit = preview_ ? *preview_ : NoteEdit{pencil->base, {pencil->index}, 0};
        if (!edit.selection.empty()) {
            const std::int64_t j = *edit.selection.begin();
            if (j >= 0 && static_cast<std::size_t>(j) < edit.notes.size())
                host_.setDefaultNote(edit.notes[j]);
        }
        commit(edit, "Add Note");
    } else if (std::holds_alternative<RollInteraction::PencilPaint>(interaction)) {
        if (preview_) commit(*preview_, "Add Notes");
    } else if (const auto* erase = std::get_if<RollInteraction::Erase>(&interaction)) {
        if (changed(erase->before)) commit(*preview_, "Delete Notes");
    } else if (const auto* zoom = std::get_if<RollInteraction::ZoomBox>(&interaction)) {
        // A box must exceed 6 both ways to zoom in, and a press that moved less than 3 zooms to
        // fit. Anything between, such as a long flat box, does nothing.
        if (zoomBox_ && zoomBox_->width > 6 && zoomBox_->height > 6)
            zoomToBox(*zoomBox_);
        else if (std::hypot(point.x - zoom->start.x, point.y - zoom->start.y) < 3)
            zoomToFit(false);
    } else if (std::holds_alternative<RollInteraction::QuantizeSweep>(interaction)) {
        if (preview_) commit(*preview_, "Quantize Notes");
    } else if (const auto* brush = std::get_if<RollInteraction::Brush>(&interaction)) {
        if (changed(brush->before)) commit(*preview_, "Brush Notes");
    } else if (const auto* velocity = std::get_if<RollInteraction::Velocity>(&interaction)) {
        if (changed(velocity->base)) commit(*preview_, "Velocity");
    } else if (std::holds_alternative<RollInteraction::Solo>(interaction)) {
        stopSoloing();
    } else {
        return false;
    }
    return true;
}

void RollController::updateSolo(RollPoint point) {
    const double t = quarterAt(point.x);
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    std::set<std::uint8_t> sounding;
    // The end is exclusive, so where one note ends at 1 and the next starts there, only the second
    // sounds at 1. Collecting pitches in a set lets two notes on the same key count as one.
    for (const PartNote& note : notes)
        if (!note.muted && note.start.value() <= t && t < (note.start + note.length).value())
            sounding.insert(note.pitch);
    // Only the difference from the keys already held is sent: pitches no longer under the
    // pointer's time are released before new ones are struck, and a continuing pitch is not struck
    // again.
    for (const std::uint8_t pitch : soloing_)
        if (!sounding.contains(pitch)) host_.keyUp(pitch);
    for (const std::uint8_t pitch : sounding)
        if (!soloing_.contains(pitch)) host_.keyDown(pitch, 100);
    // Stored last, as both loops compare against the previous set.
    setSoloing(std::move(sounding));
}

// Does nothing when no key is held, so calling it twice is harmless.
void RollController::stopSoloing() {
    for (const std::uint8_t pitch : soloing_)
        host_.keyUp(pitch);
    setSoloing({});
}

}  // namespace cadrillo
