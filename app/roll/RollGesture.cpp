// The pointer's gestures in the note grid. Common to every tool: the press, the time
// handles, selecting, moving, copying, resizing and the selection box. The drawing and
// one-click tools: pencil on empty grid, eraser, scissors, join, mute, solo, zoom,
// quantize, brush and velocity; paint, eraser and brush build on the last preview, the
// others recompute it from the press's copy. Nothing reaches the host's notes before the
// release, which commits once.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "app/roll/RollController.h"
#include "app/roll/RollEngine.h"
#include "app/roll/RollFields.h"
#include "core/editing/NoteDrawing.h"
#include "core/editing/NoteMoves.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/NoteSummary.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/NoteVelocity.h"

namespace cadrillo {

using namespace RollFields;

namespace {

double distance(RollPoint a, RollPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Selections hold signed indexes and may be paired with a list of another length, so both bounds
// are tested before a note is read. The sign is tested first, as the cast would turn -1 into a
// huge number.
bool valid(std::int64_t index, const std::vector<PartNote>& notes) {
    return index >= 0 && static_cast<std::size_t>(index) < notes.size();
}

// Indexes outside the list are skipped. The result is empty when no index is left, which lets
// dragMove fall back to the anchor's own pitch.
std::optional<int> highestSelected(const std::vector<PartNote>& notes,
                                   const NoteSelection& selection) {
    std::optional<int> top;
    for (const std::int64_t i : selection)
        if (valid(i, notes)) top = std::max(top.value_or(0), int{notes[i].pitch});
    return top;
}

// The first valid note seeds the minimum with its own start, so no artificial starting value can
// win. With no valid index the result is empty.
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
    // Kept as second choice while the search goes on for a note that also has the anchor's start.
    // Dragging the start edge moves that start, so then pitch is all that still matches. The first
    // selected note of the pitch is taken.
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

// Option held at the press sets move.copy; Option held only later shows in the preview, which then
// has more notes than the base. Two notes moved from a list of 10 read "Move 2 Notes", and "Copy 2
// Notes" once the preview holds 12.
std::string moveName(const RollInteraction::Move& move, const NoteEdit& preview) {
    const bool copied = move.copy || preview.notes.size() > move.base.size();
    const std::string count =
        move.selection.size() == 1 ? "Note" : std::to_string(move.selection.size()) + " Notes";
    return (copied ? "Copy " : "Move ") + count;
}

// Clamped before narrowing, because a bare cast would wrap -1 round to 255; here -1 gives 0 and
// 130 gives 127.
std::uint8_t midiPitch(int pitch) {
    return static_cast<std::uint8_t>(std::clamp(pitch, 0, 127));
}

std::string velocityText(int velocity) {
    return "Velocity " + std::to_string(velocity);
}

}  // namespace

RollGesture::RollGesture(RollController& controller)
    : controller_(controller), host_(controller.host()) {}

void RollGesture::setPreview(std::optional<NoteEdit> edit) {
    if (assign(preview_, std::move(edit))) emit controller_.gestureChanged();
}

void RollGesture::setLanePreview(std::optional<std::vector<ControllerEvent>> events) {
    if (assign(lanePreview_, std::move(events))) emit controller_.gestureChanged();
}

void RollGesture::setGhosts(std::vector<PartNote> notes) {
    if (assign(ghosts_, std::move(notes))) emit controller_.gestureChanged();
}

void RollGesture::setMarquee(std::optional<RollRect> rect) {
    if (assign(marquee_, rect)) emit controller_.gestureChanged();
}

void RollGesture::setZoomBox(std::optional<RollRect> rect) {
    if (assign(zoomBox_, rect)) emit controller_.gestureChanged();
}

void RollGesture::setHelpTag(std::optional<HelpTag> tag) {
    helpTag_ = std::move(tag);
    emit controller_.pointerChanged();
}

void RollGesture::setHoverPoint(std::optional<RollPoint> point) {
    if (assign(hover_, point)) emit controller_.pointerChanged();
}

void RollGesture::setHoverZone(std::optional<RollMetrics::Zone> zone) {
    if (assign(hoverZone_, zone)) emit controller_.pointerChanged();
}

// Replaces the whole variant, so a pointer or reference into the former interaction is no longer
// valid after this call. The drag code therefore builds the next state from the old one first and
// passes it in last.
void RollGesture::setInteraction(std::optional<Interaction> interaction) {
    interaction_ = std::move(interaction);
    emit controller_.gestureChanged();
}

void RollGesture::setSoloing(std::set<std::uint8_t> pitches) {
    if (assign(soloing_, std::move(pitches))) emit controller_.gestureChanged();
}

// Empty while the pointer is away. The time is held within the part, so a pointer past the end
// reads as the part's end; at 40 points per quarter, x = 100 reads as quarter 2.5.
std::string RollGesture::hoverReadout() const {
    if (!hover_) return {};
    const RollMetrics m = controller_.zoom().metrics();
    const double length = host_.partLength().value();
    const double quarter =
        std::clamp(hover_->x / controller_.zoom().quarterWidth(), 0.0, std::max(length, 0.0));
    return noteName(m.pitch(hover_->y)) + "  " +
           controller_.snap().gridPosition().label(QuarterNotes(quarter));
}

// The zone is sought among the notes on show, which during a gesture are the preview's and not the
// host's. Touch is passed as false, so the narrow strips outside a note's ends count as well.
void RollGesture::setHover(std::optional<RollPoint> point) {
    setHoverPoint(point);
    if (!point) {
        setHoverZone(std::nullopt);
        return;
    }
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    const auto hit = grab(controller_.zoom().metrics(), notes, false, *point);
    setHoverZone(hit ? std::optional(hit->zone) : std::nullopt);
}

// A hit on the note itself wins over a strip beside another note. Without touch, 4 points beyond
// each end still grab that end: for a note drawn from 100 to 150, x = 152 takes the end, 97 the
// start and 155 nothing.
std::optional<RollMetrics::Hit> RollGesture::grab(const RollMetrics& metrics,
                                                  const std::vector<PartNote>& notes, bool touch,
                                                  RollPoint point) {
    if (auto hit = metrics.hitTest(notes, touch, point)) return hit;
    // A touch's rectangles already reach past the ends.
    if (touch) return std::nullopt;
    static constexpr double outside = 4;
    // Runs from the last note to the first, so where two strips overlap the later note in the list
    // is taken.
    for (std::size_t i = notes.size(); i-- > 0;) {
        const RollRect r = metrics.noteRect(notes[i]);
        if (point.y < r.top() || point.y >= r.bottom()) continue;
        if (point.x >= r.right() && point.x <= r.right() + outside)
            return RollMetrics::Hit{i, RollMetrics::Zone::end};
        if (point.x < r.left() && point.x >= r.left() - outside)
            return RollMetrics::Hit{i, RollMetrics::Zone::start};
    }
    return std::nullopt;
}

// The span runs from the earliest start to the latest end of the selected notes, as shown by the
// preview if there is one. Notes at 1 to 2 and 3 to 5 give 1 to 5. There is none on touch, with
// the handles switched off, or when the selection is empty or has no length; the last case keeps
// the stretch from dividing by zero.
std::optional<RollGesture::Span> RollGesture::timeHandleSpan() const {
    if (!controller_.snap().timeHandles() || controller_.touch()) return std::nullopt;
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    const NoteSelection& selection = preview_ ? preview_->selection : host_.selection();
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

// Order decides where the chords overlap: Control, Option and Command together give zoom, since
// that pair is tested first. Command with Control is velocity, so the command tool answers only to
// Command without Control. Shift changes no tool; the tools read it themselves.
RollTool RollGesture::toolInEffect(Modifiers modifiers) const {
    const bool control = RollKeys::control(modifiers);
    const bool option = RollKeys::option(modifiers);
    const bool command = RollKeys::command(modifiers);
    if (control && option) return RollTool::zoom;
    if (control && command) return RollTool::velocity;
    if (command && !control) return controller_.commandTool();
    return controller_.tool();
}

// Clamped to the part, so callers get no negative time and none past its end. A length below 0 is
// raised to 0 first, because std::clamp needs its upper bound to be no less than the lower one.
double RollGesture::quarterAt(double x) const {
    const double length = controller_.zoom().metrics().lengthQuarters;
    return std::clamp(x / controller_.zoom().quarterWidth(), 0.0, std::max(length, 0.0));
}

// Decides in a fixed order what the press starts: a time handle, then a note under a selecting
// tool or the pencil, then the selection box, then the remaining tools. Each branch that starts a
// drag leaves an interaction behind, which pointerDragged and pointerUp then read. On a read-only
// roll nothing starts, so a following drag moves only the hover point.
void RollGesture::pointerDown(Modifiers modifiers, RollPoint point) {
    if (!controller_.editable()) return;
    // A press can arrive before the last gesture was released. That gesture is dropped without a
    // commit, and notes held by solo are let go, before its state is overwritten.
    if (interaction_) cancelInteraction();
    const RollTool tool = toolInEffect(modifiers);
    Press press{modifiers,         point,       controller_.zoom().metrics(), host_.notes(),
                host_.selection(), std::nullopt};
    press.hit = grab(press.metrics, press.notes, controller_.touch(), point);
    controller_.menus().setToolMenuAt(std::nullopt);
    controller_.menus().setShortcutMenuAt(std::nullopt);

    // Tested before the notes, so a handle lying over a note takes the press. Within 6 points of
    // both handles, as on a very short span, the lower one wins. The opposite end of the span
    // becomes the anchor that stays in place.
    if (const auto span = timeHandleSpan()) {
        const auto handle = [&](double at) {
            return std::abs(point.x - at * controller_.zoom().quarterWidth()) < 6;
        };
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
        // The cursor goes to the start of the cell pressed: with a step of 0.5, 1.3 gives 1.0. The
        // small addend saves exact grid points from rounding error, as 0.3 / 0.1 comes out just
        // below 3 and would floor to 2.
        if (const double g = controller_.snap().snapStep(); g > 0) p = g * std::floor(p / g + 1e-9);
        host_.setCursor(QuarterNotes(p));
        const bool shift = RollKeys::shift(modifiers);
        // Must come before the interaction is made, which reads the selection from the host again.
        // Without Shift its base is then the emptied selection; with Shift it is what was selected
        // before the box.
        if (!shift) host_.setSelection({});
        setInteraction(RollInteraction::Marquee{point, shift, host_.selection()});
        return;
    }
    pressTool(press, tool);
}

// Settles the selection first, then starts a move or a resize with that same selection. A plain
// press on a selected note keeps the whole selection, so several notes can be dragged together; on
// another note it selects that one alone.
void RollGesture::pressNote(const Press& press, RollTool tool, std::size_t index,
                            RollMetrics::Zone zone) {
    const auto i = static_cast<std::int64_t>(index);
    const PartNote& note = press.notes[index];
    NoteSelection selection = press.selection;
    if (RollKeys::shift(press.modifiers)) {
        // Shift toggles: erase reports whether the note was there, and only if it was not is it
        // put in.
        if (!selection.erase(i)) selection.insert(i);
    } else if (!selection.contains(i)) {
        selection = {i};
    }
    host_.setSelection(selection);
    controller_.audition().sound(note.pitch);
    setHelpTag(HelpTag{noteName(note.pitch), press.point});

    const auto move = [&] {
        setInteraction(RollInteraction::Move{i, press.point, RollKeys::option(press.modifiers),
                                             press.notes, selection});
    };
    const auto resize = [&](NoteEditing::Edge edge) {
        setInteraction(RollInteraction::Resize{i, edge, press.point, press.notes, selection});
    };
    // The pencil on a note's body takes that note as the model for those drawn later, then moves
    // it. At either end it falls through to resizing like the pointer.
    if (tool == RollTool::pencil && zone == RollMetrics::Zone::body) {
        host_.setDefaultNote(note);
        if (selection.contains(i)) move();
        return;
    }
    // Shift has just taken this note out of the selection, so there is nothing for a drag to hold
    // on to.
    if (!selection.contains(i)) return;
    // The finger changes the length wherever the note is pressed, so the zone does not matter to
    // it.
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

// Hands the movement to the handler of the interaction that the press left. The four kinds common
// to the selecting tools are tried here and the others in dragTool. The modifiers are those of
// this movement, so a key pressed or let go in mid-drag takes effect at once.
void RollGesture::pointerDragged(Modifiers modifiers, RollPoint point) {
    // The read-out follows the pointer through a drag as it does while hovering.
    setHoverPoint(point);
    if (!interaction_) return;
    const double grid = controller_.snap().dragGrid(modifiers);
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

// Works out the whole edit anew from the notes as they were at the press, so nothing adds up
// between movements and going back to the start undoes the change. The distance is measured from
// the press point.
void RollGesture::dragMove(const RollInteraction::Move& move, Modifiers modifiers, RollPoint point,
                           double grid) {
    const RollMetrics m = controller_.zoom().metrics();
    const double dx = point.x - move.start.x;
    const double dy = point.y - move.start.y;
    const PartNote& anchor = move.base[move.anchor];
    // Downward is positive on screen and lower in pitch. With rows 16 points high, dy = 33 rounds
    // to 2 rows and a change of -2.
    const int rows = static_cast<int>(std::round(dy / controller_.zoom().rowHeight()));
    int pitchChange = -rows;
    // With collapsed rows neighbours may be several semitones apart, so the rows are counted from
    // the anchor's own row and the pitch found there gives the change.
    if (m.collapsed)
        pitchChange =
            m.collapsed->pitchAt(m.collapsed->nearestRow(anchor.pitch) + rows) - anchor.pitch;
    auto limit = NoteEditing::DragLimit::none;
    // Shift reverses the preference: it limits the drag when the preference is off and frees it
    // when on. The longer of the two distances picks the direction, and a tie goes to horizontal.
    if (controller_.limitDragging() != RollKeys::shift(modifiers))
        limit = std::abs(dy) <= std::abs(dx) ? NoteEditing::DragLimit::horizontal
                                             : NoteEditing::DragLimit::vertical;
    const bool copy = move.copy || RollKeys::option(modifiers);
    NoteEdit edit = NoteEditing::move(move.base, move.selection, pitchChange, m.lowest, m.highest,
                                      limit, copy, controller_.snap().relativeSnap(),
                                      QuarterNotes(dx / controller_.zoom().quarterWidth()),
                                      QuarterNotes(grid), host_.partLength());

    // Sounded once per change of the dragged pitch, not per movement.
    const int h0 = highestSelected(move.base, move.selection).value_or(anchor.pitch);
    // The edit is not searched for the anchor; its pitch follows from how far the highest selected
    // note moved. With the anchor at 60 and the top going from 64 to 67, the anchor reads as 63.
    const auto pitchIn = [&](const NoteEdit& e) {
        return std::clamp(anchor.pitch + highestSelected(e.notes, e.selection).value_or(h0) - h0, 0,
                          255);
    };
    const int pitch = pitchIn(edit);
    // Compared with the preview of the last movement, so this has to run before setPreview
    // replaces it. On the first movement there is none, and the anchor's own pitch stands in.
    const int previous = preview_ ? pitchIn(*preview_) : anchor.pitch;
    if (pitch != previous) controller_.audition().sound(pitch);

    // The anchor keeps its distance from the earliest selected note. If it began 2 quarters after
    // that note and the earliest now starts at 5, the read-out shows 7.
    const double start =
        earliestSelected(edit.notes, edit.selection).value_or(0) +
        (anchor.start.value() - earliestSelected(move.base, move.selection).value_or(0));
    std::string text =
        controller_.snap().gridPosition().label(QuarterNotes(start)) + "   " + noteName(pitch);
    if (pitch != anchor.pitch) {
        char difference[16];
        std::snprintf(difference, sizeof difference, "  %+d", pitch - anchor.pitch);
        text += difference;
    }
    setPreview(std::move(edit));
    // The ghosts are the dragged notes at their old places, taken from the base and not from the
    // edit.
    std::vector<PartNote> ghosts;
    for (const std::int64_t i : move.selection)
        if (valid(i, move.base)) ghosts.push_back(move.base[i]);
    setGhosts(std::move(ghosts));
    setHelpTag(HelpTag{text, point});
}

void RollGesture::dragResize(const RollInteraction::Resize& resize, Modifiers modifiers,
                             RollPoint point, double grid) {
    using Mode = NoteEditing::ResizeMode;
    const bool shift = RollKeys::shift(modifiers);
    // Shift with Option picks sameLength and Shift alone sameEnd; Option alone has no effect and
    // stays relative. The edit is again made from the base, so changing keys in mid-drag does not
    // leave traces of the former mode.
    const Mode mode = shift && RollKeys::option(modifiers) ? Mode::sameLength
                      : shift                              ? Mode::sameEnd
                                                           : Mode::relative;
    NoteEdit edit = NoteEditing::resize(
        resize.base, resize.selection, resize.anchor, resize.edge, mode,
        QuarterNotes((point.x - resize.start.x) / controller_.zoom().quarterWidth()),
        QuarterNotes(grid), host_.partLength());
    // Looked up before the edit is moved into the preview, which would leave it without its notes.
    const auto anchor = resizedAnchor(edit, resize.base[resize.anchor]);
    setPreview(std::move(edit));
    if (anchor)
        setHelpTag(HelpTag{
            "Length  " + controller_.snap().gridPosition().lengthLabel(anchor->length), point});
}

// The corner of the press may be on either side of the pointer, so the smaller coordinates and
// absolute distances make a box that is never negative in size. The selection goes to the host at
// each movement, while the notes stay untouched.
void RollGesture::dragMarquee(const RollInteraction::Marquee& marquee, RollPoint point) {
    const RollRect box{std::min(point.x, marquee.start.x), std::min(point.y, marquee.start.y),
                       std::abs(point.x - marquee.start.x), std::abs(point.y - marquee.start.y)};
    setMarquee(box);
    const RollMetrics m = controller_.zoom().metrics();
    const double from = quarterAt(box.left());
    // Keeps the time range from being empty when the box has no width yet or lies wholly past the
    // part's end.
    const double to = std::max(quarterAt(box.right()), from + 1e-9);
    // The bottom of the box is the lower pitch, since y grows downward, so it goes first.
    NoteSelection hit = RollEngine::inBox(host_.notes(), m.pitch(box.bottom()), m.pitch(box.top()),
                                          QuarterNotes(from), QuarterNotes(to));
    // The selection from the press is joined to a fresh hit each time. Notes the box has let go of
    // are thus dropped again unless they were selected before.
    if (marquee.additive) hit.insert(marquee.base.begin(), marquee.base.end());
    host_.setSelection(hit);
}

void RollGesture::dragStretch(const RollInteraction::Stretch& stretch, RollPoint point,
                              double grid) {
    if (std::abs(stretch.edge - stretch.anchor) <= 1e-9) return;
    double p = quarterAt(point.x);
    if (grid > 0) p = grid * std::round(p / grid);
    // The new distance from the anchor over the old one. With the anchor at 4 and the edge at 8,
    // dragging to 10 gives 6 / 4 = 1.5, shown as 150%. The test above keeps the divisor from being
    // zero.
    const double factor = (p - stretch.anchor) / (stretch.edge - stretch.anchor);
    setPreview(NoteTiming::stretch(stretch.base, stretch.selection, QuarterNotes(stretch.anchor),
                                   factor, host_.partLength()));
    char text[48];
    std::snprintf(text, sizeof text, "Stretch %.0f%%", factor * 100);
    setHelpTag(HelpTag{text, point});
}

// Commits the preview under a name fitting the gesture, if the notes differ from those at the
// press, so a click that moved nothing leaves no undo step. The tool interactions follow their own
// rules in releaseTool. In each case the gesture's state is cleared afterwards, as the preview is
// still needed for the commit.
void RollGesture::pointerUp(RollPoint point) {
    const auto changed = [&](const std::vector<PartNote>& base) {
        return preview_ && preview_->notes != base;
    };
    if (!interaction_) {
        // A preview may stand without an interaction, as when a pencil press yields an edit that
        // selects nothing. It is still committed, under a general name.
        if (preview_) controller_.commit(*preview_, "Edit");
    } else if (const auto* move = std::get_if<RollInteraction::Move>(&*interaction_)) {
        if (changed(move->base)) controller_.commit(*preview_, moveName(*move, *preview_));
    } else if (const auto* resize = std::get_if<RollInteraction::Resize>(&*interaction_)) {
        if (changed(resize->base)) {
            // The new length becomes the default for notes drawn next. The anchor is found in the
            // preview by pitch and start, as resizing may have changed its place in the list.
            if (const auto anchor = resizedAnchor(*preview_, resize->base[resize->anchor]))
                host_.setDefaultNote(*anchor);
            controller_.commit(*preview_, "Resize Notes");
        }
    } else if (const auto* marquee = std::get_if<RollInteraction::Marquee>(&*interaction_)) {
        // A touch that moved less than 3 points is a tap on empty grid and clears the selection,
        // even if the tiny box had caught a note.
        if (controller_.touch() && distance(point, marquee->start) < 3) host_.setSelection({});
    } else if (const auto* stretch = std::get_if<RollInteraction::Stretch>(&*interaction_)) {
        if (changed(stretch->base)) controller_.commit(*preview_, "Time Stretch");
    } else {
        releaseTool(*interaction_, point);
    }
    endInteraction();
}

// Common end of committed and dropped gestures. It commits nothing itself, so the preview must
// have been handed over before. "Fine" from the menu lasts for one gesture and is switched off
// here. The hover point and the lane preview are left as they are.
void RollGesture::endInteraction() {
    controller_.snap().setFineNextDrag(false);
    setInteraction(std::nullopt);
    setPreview(std::nullopt);
    setGhosts({});
    setMarquee(std::nullopt);
    setZoomBox(std::nullopt);
    setHelpTag(std::nullopt);
}

// Soloed keys are held down in the transport, and clearing the interaction alone would leave them
// sounding. The kind must be tested before endInteraction resets it.
void RollGesture::cancelInteraction() {
    if (interaction_ && std::holds_alternative<RollInteraction::Solo>(*interaction_)) stopSoloing();
    endInteraction();
}

int RollGesture::rowPitch(double y) const {
    return controller_.snap().scalePitch(controller_.zoom().metrics().pitch(y));
}

// The part's own quantize settings go first; without them, default settings with the snap grid's
// step are used. Both ways return a value, which is why the callers read it without a test.
std::optional<QuantizeSettings> RollGesture::sweepSettings() const {
    if (auto settings = host_.partSettings().quantizeSettings()) return settings;
    QuantizeSettings settings;
    settings.grid = controller_.snap().stepGrid();
    return settings;
}

// Selects the notes of the result that were not there before. Each earlier note can account for
// one equal note only: with A before and A, A after, the second A counts as added, where a plain
// search would miss it. The work grows with the product of the two list lengths.
NoteEdit RollGesture::addedNotesEdit(const std::vector<PartNote>& result,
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

// Starts the tools that do not select. Scissors, join and mute commit at once and leave no
// interaction, so the release finds nothing to do. The others set an interaction, mostly with a
// first preview, for dragTool to carry on. The pencil comes here only on empty grid, as
// pointerDown sends its presses on notes to pressNote.
void RollGesture::pressTool(const Press& press, RollTool tool) {
    const double p = quarterAt(press.point.x);
    const double length = host_.partLength().value();
    const auto i = press.hit ? static_cast<std::int64_t>(press.hit->index) : -1;
    // A note outside the selection is treated alone; a selected one stands for the whole
    // selection. With no note hit this is the selection, but the tools that use it ask for a hit
    // first.
    const NoteSelection target =
        press.hit && !press.selection.contains(i) ? NoteSelection{i} : press.selection;
    switch (tool) {
        case RollTool::pointer:
        case RollTool::finger:
            return;
        case RollTool::pencil: {
            const int pitch = rowPitch(press.point.y);
            const PartNote note = host_.defaultNote();
            const double g0 = controller_.snap().snapStep();
            // "Fine" from the menu stands in for Control and Shift held.
            const bool unsnapped =
                controller_.snap().fineNextDrag() ||
                (RollKeys::shift(press.modifiers) && RollKeys::control(press.modifiers));
            NoteEdit edit =
                NoteEditing::pencilNote(press.notes, pitch, note, unsnapped, QuarterNotes(p),
                                        QuarterNotes(g0), QuarterNotes(length));
            // Both are copied out before the edit is moved into the preview, because the
            // interaction below needs them.
            const NoteSelection made = edit.selection;
            const std::vector<PartNote> drawn = edit.notes;
            setPreview(std::move(edit));
            controller_.audition().sound(pitch);
            // Shift paints a row of notes at the pitch of the press; otherwise the drag sets the
            // length of the one note just drawn. The cell of the first note is kept, so painting
            // waits until the pointer reaches another.
            if (RollKeys::shift(press.modifiers)) {
                const double cell = NoteEditing::snapPosition(QuarterNotes(p), QuarterNotes(p),
                                                              QuarterNotes(g0), note.length)
                                        .value();
                setInteraction(
                    RollInteraction::PencilPaint{cell, p, midiPitch(pitch), press.notes});
            } else if (!made.empty()) {
                setInteraction(RollInteraction::PencilLength{*made.begin(), drawn, press.notes});
            }
            return;
        }
        case RollTool::eraser:
            // Set even on empty grid, so a drag may start beside the notes and erase those it
            // meets. A press on a selected note erases the whole selection.
            setInteraction(RollInteraction::Erase{press.notes});
            if (press.hit) setPreview(NoteEdit::deleteSelected(press.notes, target));
            return;
        case RollTool::scissors: {
            if (!press.hit) return;
            double q = p;
            // Cuts at the nearest grid line, not at the start of the cell: with a step of 0.25,
            // 1.2 becomes 1.25. Without a step the cut falls right under the pointer.
            if (const double g0 = controller_.snap().snapStep(); g0 > 0)
                q = g0 * std::round(q / g0);
            controller_.commit(NoteEditing::split(press.notes, target, QuarterNotes(q)),
                               "Split Notes");
            return;
        }
        case RollTool::join:
            if (press.hit && press.selection.contains(i))
                controller_.commit(NoteEditing::join(press.notes, press.selection), "Join Notes");
            return;
        case RollTool::mute:
            // The name follows the state of the note pressed, which may differ from that of others
            // in the selection.
            if (press.hit)
                controller_.commit(NoteEditing::toggleMute(press.notes, target, i),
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
            setPreview(
                RollEngine::quantize(*sweepSettings(), press.notes, target, QuarterNotes(length)));
            setInteraction(RollInteraction::QuantizeSweep{target});
            return;
        case RollTool::brush: {
            const int pitch = rowPitch(press.point.y);
            const BrushPattern pattern = controller_.snap().effectiveBrushPattern();
            double c = p;
            // The pattern is laid in cells as long as its span, counted from the part's start:
            // with a span of 2, a press at 5.3 paints from 4. A span of 0 leaves the position free
            // and avoids the division.
            if (const double span = pattern.span.value(); span > 0)
                c = span * std::floor(c / span + 1e-9);
            const auto painted = NoteEditing::brush(press.notes, pattern, pitch, QuarterNotes(c),
                                                    QuarterNotes(length));
            setPreview(addedNotesEdit(painted.notes, press.notes));
            controller_.audition().sound(pitch);
            setInteraction(RollInteraction::Brush{c, midiPitch(pitch),
                                                  RollKeys::shift(press.modifiers), press.notes});
            return;
        }
        case RollTool::velocity: {
            if (!press.hit) return;
            NoteSelection selection = target;
            // Shift adds the pressed note to the selection. Without it a note outside the
            // selection replaces it, through target.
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

// Carries on the interactions begun by pressTool. The result is true when the kind belongs here,
// even if the movement changed nothing, and false for those handled in pointerDragged.
bool RollGesture::dragTool(Interaction& interaction, Modifiers modifiers, RollPoint point,
                           double grid) {
    const double length = host_.partLength().value();
    if (const auto* pencil = std::get_if<RollInteraction::PencilLength>(&interaction)) {
        const double start = pencil->base[pencil->index].start.value();
        double end = quarterAt(point.x);
        if (grid > 0) end = grid * std::round(end / grid);
        const double shortest =
            grid > NoteEditing::minimumLength.value() ? grid : NoteEditing::minimumLength.value();
        // The minimum length applies first and the part's end last, so the end wins. A note at
        // 15.75 in a part of 16 with a grid of 1 becomes 0.25 long, not 1.
        end = std::min(std::max(end, start + shortest), length);
        std::vector<PartNote> notes = pencil->base;
        notes[pencil->index].length = QuarterNotes(end - start);
        setPreview(NoteEdit{std::move(notes), {pencil->index}, 0});
        setHelpTag(HelpTag{
            "Length  " + controller_.snap().gridPosition().lengthLabel(QuarterNotes(end - start)),
            point});
        return true;
    }
    if (const auto* paint = std::get_if<RollInteraction::PencilPaint>(&interaction)) {
        const PartNote note = host_.defaultNote();
        const double cell =
            NoteEditing::snapPosition(QuarterNotes(quarterAt(point.x)), QuarterNotes(paint->origin),
                                      QuarterNotes(grid), note.length)
                .value();
        // Within the cell painted last there is nothing to add. Without this test each small
        // movement would draw another note on top of the former one.
        if (std::abs(cell - paint->lastCell) <= 1e-9 || !preview_) return true;
        // Drawn onto the last preview, so the painted notes add up. The grid may change with the
        // modifiers during the stroke, while the pitch stays that of the press.
        const NoteEdit edit =
            NoteEditing::pencilNote(preview_->notes, paint->pitch, note, false, QuarterNotes(cell),
                                    QuarterNotes(grid), QuarterNotes(length));
        // Each new note reorders the list, so the painted notes are found anew rather than
        // by their former places.
        setPreview(addedNotesEdit(edit.notes, paint->before));
        RollInteraction::PencilPaint next = *paint;
        next.lastCell = cell;
        setInteraction(std::move(next));
        return true;
    }
    // Works on what the earlier movements have left, so erased notes stay away. Unlike the press,
    // a drag removes only the single note under the pointer, not the selection it belongs to.
    if (std::holds_alternative<RollInteraction::Erase>(interaction)) {
        const std::vector<PartNote> notes = preview_ ? preview_->notes : host_.notes();
        if (const auto hit =
                controller_.zoom().metrics().hitTest(notes, controller_.touch(), point))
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
        // Read from the host and not from the preview: nothing is committed during the sweep, so
        // the collected indexes keep their meaning. Each newly met note enlarges the set and the
        // whole set is quantized anew from the original positions.
        const std::vector<PartNote>& notes = host_.notes();
        const auto hit = controller_.zoom().metrics().hitTest(notes, controller_.touch(), point);
        if (!hit || sweep->touched.contains(static_cast<std::int64_t>(hit->index))) return true;
        NoteSelection touched = sweep->touched;
        touched.insert(static_cast<std::int64_t>(hit->index));
        setPreview(RollEngine::quantize(*sweepSettings(), notes, touched, QuarterNotes(length)));
        setInteraction(RollInteraction::QuantizeSweep{std::move(touched)});
        return true;
    }
    if (const auto* brush = std::get_if<RollInteraction::Brush>(&interaction)) {
        const BrushPattern pattern = controller_.snap().effectiveBrushPattern();
        double c = quarterAt(point.x);
        if (const double span = pattern.span.value(); span > 0)
            c = span * std::floor(c / span + 1e-9);
        // Shift at the press fixes the pitch for the stroke; otherwise it follows the pointer. A
        // new pitch within the same cell paints again, so both must be unchanged for the movement
        // to be passed over.
        const int pitch = brush->samePitch ? brush->pitch : rowPitch(point.y);
        if ((std::abs(c - brush->lastCell) <= 1e-9 && pitch == brush->pitch) || !preview_)
            return true;
        const auto painted = NoteEditing::brush(preview_->notes, pattern, pitch, QuarterNotes(c),
                                                QuarterNotes(length));
        // Compared with the notes from before the stroke, not with the last preview, so the
        // selection covers all that the brush has added so far.
        setPreview(addedNotesEdit(painted.notes, brush->before));
        if (pitch != brush->pitch) controller_.audition().sound(pitch);
        setInteraction(
            RollInteraction::Brush{c, midiPitch(pitch), brush->samePitch, brush->before});
        return true;
    }
    if (const auto* velocity = std::get_if<RollInteraction::Velocity>(&interaction)) {
        // Control asks for fine steps only without Command, since the two together are already the
        // chord that calls up this tool.
        const bool fine = controller_.snap().fineNextDrag() ||
                          (RollKeys::control(modifiers) && !RollKeys::command(modifiers));
        const double divisor = fine ? 4 : 2;
        // Upward is negative on screen and raises the velocity, hence the sign. Dragging up 20
        // points gives +10, or +5 when fine.
        const auto delta =
            static_cast<std::int64_t>(std::round(-(point.y - velocity->start.y) / divisor));
        const bool option = RollKeys::option(modifiers);
        const auto mode = RollKeys::shift(modifiers) && option
                              ? NoteVelocity::DragMode::same(velocity->anchor)
                          : option ? NoteVelocity::DragMode::pastLimits()
                                   : NoteVelocity::DragMode::relative();
        NoteEdit edit = NoteVelocity::drag(velocity->base, velocity->selection, delta, mode);
        int shown = 0;
        // For a single note the tag shows the highest velocity in the edit's selection, or the
        // note's old value if no index there is valid. For several it shows the first selected
        // note, or 0 when there is none to read.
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

// Finishes the interactions begun by pressTool, each under its own undo name. The result is false
// for a kind that does not belong here. Clearing the state is left to pointerUp, which ends the
// interaction after this call.
bool RollGesture::releaseTool(const Interaction& interaction, RollPoint point) {
    const auto changed = [&](const std::vector<PartNote>& before) {
        return preview_ && preview_->notes != before;
    };
    if (const auto* pencil = std::get_if<RollInteraction::PencilLength>(&interaction)) {
        // A click without a drag counts as well: the note drawn at the press is committed and
        // becomes the default. No test for a change is needed, as the press has already added it.
        const NoteEdit edit = preview_ ? *preview_ : NoteEdit{pencil->base, {pencil->index}, 0};
        if (!edit.selection.empty()) {
            const std::int64_t j = *edit.selection.begin();
            if (j >= 0 && static_cast<std::size_t>(j) < edit.notes.size())
                host_.setDefaultNote(edit.notes[j]);
        }
        controller_.commit(edit, "Add Note");
    } else if (std::holds_alternative<RollInteraction::PencilPaint>(interaction)) {
        if (preview_) controller_.commit(*preview_, "Add Notes");
    } else if (const auto* erase = std::get_if<RollInteraction::Erase>(&interaction)) {
        if (changed(erase->before)) controller_.commit(*preview_, "Delete Notes");
    } else if (const auto* zoom = std::get_if<RollInteraction::ZoomBox>(&interaction)) {
        // A box more than 6 points wide and high is zoomed to. A release less than 3 points from
        // the press is a click and zooms to fit. What lies between, such as a long flat box, does
        // nothing.
        if (zoomBox_ && zoomBox_->width > 6 && zoomBox_->height > 6)
            controller_.zoom().zoomToBox(*zoomBox_);
        else if (std::hypot(point.x - zoom->start.x, point.y - zoom->start.y) < 3)
            controller_.zoom().zoomToFit(false);
    } else if (std::holds_alternative<RollInteraction::QuantizeSweep>(interaction)) {
        if (preview_) controller_.commit(*preview_, "Quantize Notes");
    } else if (const auto* brush = std::get_if<RollInteraction::Brush>(&interaction)) {
        if (changed(brush->before)) controller_.commit(*preview_, "Brush Notes");
    } else if (const auto* velocity = std::get_if<RollInteraction::Velocity>(&interaction)) {
        if (changed(velocity->base)) controller_.commit(*preview_, "Velocity");
    } else if (std::holds_alternative<RollInteraction::Solo>(interaction)) {
        stopSoloing();
    } else {
        return false;
    }
    return true;
}

// Sounds the unmuted notes under the pointer's time, whatever its height. A note from 1 to 2
// sounds at 1 but no longer at 2, so of two notes in a row only one is heard at the seam.
void RollGesture::updateSolo(RollPoint point) {
    const double t = quarterAt(point.x);
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    std::set<std::uint8_t> sounding;
    for (const PartNote& note : notes)
        if (!note.muted && note.start.value() <= t && t < (note.start + note.length).value())
            sounding.insert(note.pitch);
    // Only the differences are sent: pitches no longer wanted are released first, then new ones
    // are pressed. A pitch in both sets is left ringing instead of being struck again at each
    // movement.
    for (const std::uint8_t pitch : soloing_)
        if (!sounding.contains(pitch)) host_.transport().keyUp(pitch);
    for (const std::uint8_t pitch : sounding)
        if (!soloing_.contains(pitch)) host_.transport().keyDown(pitch, 100);
    setSoloing(std::move(sounding));
}

// The set is the record of which keys are down, so the releases must be sent before it is emptied.
void RollGesture::stopSoloing() {
    for (const std::uint8_t pitch : soloing_)
        host_.transport().keyUp(pitch);
    setSoloing({});
}

}  // namespace cadrillo
