// The controller's actions on what the roll shows: zooming, fitting, scrolling, the hover,
// the toast, auditioning, and the automatic widening and scrolling.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/roll/RollController.h"
#include "core/editing/NoteSelection.h"

namespace cadrillo {

namespace {

constexpr double minimumQuarterWidth = RollMetrics::minimumQuarterWidth;
constexpr double maximumQuarterWidth = RollMetrics::maximumQuarterWidth;
constexpr double minimumRowHeight = RollMetrics::minimumRowHeight;
constexpr double maximumRowHeight = RollMetrics::maximumRowHeight;
// Fitted rows stay readable and never grow huge.
constexpr double minimumFitRowHeight = 9;
constexpr double maximumFitRowHeight = 28;

// Quarter notes in one beat: a unit of 8 gives 0.5. A unit of zero or less counts as a quarter
// note, which also avoids dividing by zero.
double beatOf(const TimeSignature& meter) {
    return meter.unit > 0 ? 4.0 / static_cast<double>(meter.unit) : 1.0;
}

}  // namespace

void RollController::zoomHorizontally(double factor, double anchorX) {
    // Set before the early return, so even a zoom that is already at its limit stops widenToFit
    // from changing the width later.
    setUserZoomed(true);
    const double w = quarterWidth_;
    const double next = std::clamp(factor * w, minimumQuarterWidth, maximumQuarterWidth);
    if (next == w) return;
    setQuarterWidth(next);
    // The anchor is in content pixels and keeps its distance from the viewport's left edge. With
    // the width going from 40 to 80, the anchor at 400 and the viewport at 300, x is 800 - 100 =
    // 700, so the anchor stays 100 pixels in.
    const double x = std::max(0.0, anchorX / w * next - (anchorX - viewport_.x));
    setScrollRequest(RollPoint{x, viewport_.y});
}

void RollController::zoomVertically(double factor, double anchorY) {
    setUserZoomed(true);
    const double h = rowHeight_;
    const double next = std::clamp(factor * h, minimumRowHeight, maximumRowHeight);
    if (next == h) return;
    setRowHeight(next);
    // As for the width, with the anchor's distance from the top. Zooming out near the top can give
    // a negative y; it becomes 0 and the anchor then shifts a little.
    const double y = std::max(0.0, anchorY / h * next - (anchorY - viewport_.y));
    setScrollRequest(RollPoint{viewport_.x, y});
}

void RollController::zoomToBox(const RollRect& box) {
    // Saved before the sizes change, so that the next zoomToFit returns to this view instead of
    // fitting.
    setZoomBeforeFit(SavedZoom{quarterWidth_, rowHeight_, {viewport_.x, viewport_.y}});
    // The old sizes are kept because the box is measured in them; the scroll request below still
    // needs them after both setters have run.
    const double w = quarterWidth_;
    const double h = rowHeight_;
    // A box a quarter as wide as the viewport makes the quarter note four times wider. The floor
    // of one pixel keeps an empty box from dividing by zero.
    const double nextW = std::clamp(viewport_.width / std::max(box.width, 1.0) * w,
                                    minimumQuarterWidth, maximumQuarterWidth);
    const double nextH = std::clamp(viewport_.height / std::max(box.height, 1.0) * h,
                                    minimumRowHeight, maximumRowHeight);
    setQuarterWidth(nextW);
    setRowHeight(nextH);
    setScrollRequest(RollPoint{std::max(0.0, box.x * nextW / w), std::max(0.0, box.y * nextH / h)});
}

// Works as a toggle: with a saved zoom it restores that and ignores selectionOnly, otherwise it
// saves the current view and fits the notes.
void RollController::zoomToFit(bool selectionOnly) {
    setUserZoomed(true);
    if (const std::optional<SavedZoom> saved = zoomBeforeFit_) {
        setQuarterWidth(saved->quarterWidth);
        setRowHeight(saved->rowHeight);
        setScrollRequest(saved->origin);
        // Cleared so that the following call fits again.
        setZoomBeforeFit(std::nullopt);
        return;
    }
    const std::vector<PartNote>& notes = host_.notes();
    const NoteSelection indices =
        selectionOnly ? host_.selection() : NoteSelection::selectAll(notes);
    // Saved even if no note turns up below, so the fallback view can be undone as well.
    setZoomBeforeFit(SavedZoom{quarterWidth_, rowHeight_, {viewport_.x, viewport_.y}});
    bool any = false;
    double start = 0, end = 0;
    int low = 0, high = 0;
    for (const std::int64_t i : indices) {
        if (i < 0 || i >= static_cast<std::int64_t>(notes.size())) continue;
        const PartNote& note = notes[static_cast<std::size_t>(i)];
        const double noteEnd = (note.start + note.length).value();
        // The first valid note sets all four bounds. Starting from the zeros instead would pull
        // start and low down to 0.
        if (!any) {
            start = note.start.value();
            end = noteEnd;
            low = high = note.pitch;
            any = true;
            continue;
        }
        start = std::min(start, note.start.value());
        end = std::max(end, noteEnd);
        low = std::min<int>(low, note.pitch);
        high = std::max<int>(high, note.pitch);
    }
    if (any) {
        // At least one beat, so a very short note is not blown up and a zero length cannot divide
        // by zero. A span of 8 in a viewport 800 wide gives 800 * 0.85 / 8 = 85 per quarter note.
        const double span = std::max(end - start, beatOf(host_.timeSignature()));
        setQuarterWidth(
            std::clamp(viewport_.width * 0.85 / span, minimumQuarterWidth, maximumQuarterWidth));
        // The 3 counts the inclusive pitch range plus a row above and below: pitches 60 to 64 take
        // 7 rows, and a height of 175 gives 140 / 7 = 20.
        setRowHeight(std::clamp(viewport_.height * 0.8 / (high - low + 3), minimumFitRowHeight,
                                maximumFitRowHeight));
        // From here on quarterWidth_ and rowHeight_ hold the fitted sizes, so the centre comes out
        // in the new pixels.
        const RollMetrics m = metrics();
        const double top = rowOf(m, high + 1) * rowHeight_;
        const double bottom = rowOf(m, low - 1) * rowHeight_;
        const double midX = (start + end) / 2 * quarterWidth_;
        const double midY = (top + bottom) / 2;
        setScrollRequest(RollPoint{std::max(0.0, midX - viewport_.width / 2),
                                   std::max(0.0, midY - viewport_.height / 2)});
        return;
    }
    // No valid note: fit the part's whole length and show the row of pitch 72. A length of 1 or
    // less takes the viewport width undivided, which the clamp then limits.
    const double length = host_.partLength();
    const double width = length <= 1 ? viewport_.width : viewport_.width / length;
    setQuarterWidth(std::clamp(width, minimumQuarterWidth, maximumQuarterWidth));
    static constexpr int c5 = 72;
    reveal(RollRect{0, rowHeight_ * rowOf(metrics(), c5), 1, 1});
}

void RollController::scrollBy(double dx, double dy) {
    const RollSize content = metrics().contentSize();
    // The inner max keeps the upper bound from going below 0 when the content is narrower than the
    // viewport, since std::clamp needs ordered bounds.
    const double x =
        std::clamp(viewport_.x + dx, 0.0, std::max(0.0, content.width - viewport_.width));
    const double y =
        std::clamp(viewport_.y + dy, 0.0, std::max(0.0, content.height - viewport_.height));
    setScrollRequest(RollPoint{x, y});
}

void RollController::reveal(const RollRect& rect) {
    // frameOfNotes returns this empty rectangle when it finds no note, so its result can be passed
    // on unchecked.
    if (rect == RollRect{}) return;
    const bool visible = rect.left() >= viewport_.left() && rect.right() <= viewport_.right() &&
                         rect.top() >= viewport_.top() && rect.bottom() <= viewport_.bottom();
    if (visible) return;
    // Centres on both axes, even if the rectangle was outside on just one.
    setScrollRequest(RollPoint{std::max(0.0, rect.x + rect.width / 2 - viewport_.width / 2),
                               std::max(0.0, rect.y + rect.height / 2 - viewport_.height / 2)});
}

// The smallest rectangle around the given notes, in content pixels at the current zoom. Indices
// outside the notes are skipped.
RollRect RollController::frameOfNotes(const NoteSelection& indices) const {
    const std::vector<PartNote>& notes = host_.notes();
    const RollMetrics m = metrics();
    std::optional<RollRect> frame;
    for (const std::int64_t i : indices) {
        if (i < 0 || i >= static_cast<std::int64_t>(notes.size())) continue;
        const RollRect r = m.noteRect(notes[static_cast<std::size_t>(i)]);
        if (!frame) {
            frame = r;
            continue;
        }
        const double left = std::min(frame->left(), r.left());
        const double top = std::min(frame->top(), r.top());
        const double right = std::max(frame->right(), r.right());
        const double bottom = std::max(frame->bottom(), r.bottom());
        frame = RollRect{left, top, right - left, bottom - top};
    }
    return frame.value_or(RollRect{});
}

RollPoint RollController::viewportCenter() const {
    return {viewport_.x + viewport_.width / 2, viewport_.y + viewport_.height / 2};
}

void RollController::setHover(std::optional<RollPoint> point) {
    setHoverPoint(point);
    if (!point) {
        setHoverZone(std::nullopt);
        return;
    }
    // While a preview exists its notes are tested instead of the host's, so the zone belongs to
    // the previewed positions.
    const std::vector<PartNote>& notes = preview_ ? preview_->notes : host_.notes();
    const auto hit = metrics().hitTest(notes, false, *point);
    setHoverZone(hit ? std::optional(hit->zone) : std::nullopt);
}

void RollController::showToast(const std::string& text) {
    setToast(text);
    // The earlier timer must go first, or it would clear the new text before its time is up.
    if (toastTask_) toastTask_->cancel();
    const auto delay =
        std::chrono::duration_cast<AppClock::Duration>(std::chrono::duration<double>(toastSeconds));
    toastTask_ = clock_.singleShot(delay, this, [this] { setToast(std::nullopt); });
}

void RollController::auditionSelection() {
    if (!midiOut_) return;
    static constexpr int most = 6;
    const std::vector<PartNote>& notes = host_.notes();
    int taken = 0;
    for (const std::int64_t i : host_.selection()) {
        // The count rises for each index looked at, so one outside the notes uses up one of the
        // six places without sounding.
        if (taken++ == most) break;
        if (i >= 0 && i < static_cast<std::int64_t>(notes.size()))
            host_.previewNote(notes[static_cast<std::size_t>(i)].pitch);
    }
}

// In quarter notes: in 6/8 a bar is 6 * 0.5 = 3 and a beat 0.5. A step of zero or less falls back
// to 0.25, so a division nudge still moves.
double RollController::nudgeAmount() const {
    const TimeSignature meter = host_.timeSignature();
    switch (nudgeValue_) {
        case NudgeValue::bar:
            return static_cast<double>(meter.beats) * beatOf(meter);
        case NudgeValue::beat:
            return beatOf(meter);
        case NudgeValue::division:
            return step_ > 0 ? step_ : 0.25;
        case NudgeValue::tick:
            return 1.0 / noteTicksPerQuarter;
    }
    return 0.25;
}

void RollController::toggleLane() {
    setShowLane(!showLane_);
}

std::string RollController::noteCountText(std::int64_t count) {
    // One note goes without its number; zero gives "0 Notes".
    return count == 1 ? "Note" : std::to_string(count) + " Notes";
}

std::string RollController::timingTitle(const NoteTiming::Transform& transform) {
    using Kind = NoteTiming::Transform::Kind;
    switch (transform.kind) {
        case Kind::fixedLength:
            return "Fixed Note Length";
        case Kind::maximumLength:
            return "Maximum Note Length";
        case Kind::minimumLength:
            return "Minimum Note Length";
        case Kind::quantizeLength:
            return "Quantize Note Length";
        case Kind::doubleSpeed:
            return "Double Speed";
        case Kind::halfSpeed:
            return "Half Speed";
        case Kind::reversePosition:
            return "Reverse Position";
    }
    return {};
}

std::string RollController::velocityTitle(const NoteVelocity::Transform& transform) {
    using Kind = NoteVelocity::Transform::Kind;
    switch (transform.kind) {
        case Kind::fixedVelocity:
            return "Fixed Velocity";
        case Kind::randomVelocity:
            return "Random Velocity";
        case Kind::crescendo:
            return "Crescendo";
        case Kind::exponentialVelocity:
            return "Exponential Velocity";
        case Kind::velocityLimiter:
            return "Velocity Limiter";
        case Kind::humanize:
            return "Humanize";
        case Kind::randomPitch:
            return "Random Pitch";
        case Kind::transposition:
            return "Transposition";
        case Kind::reversePitch:
            return "Reverse Pitch";
    }
    return {};
}

// ---- Automatic zoom and scrolling ----

void RollController::widenToFit() {
    static constexpr double narrowest = 100;
    // Leaves a zoom the user chose alone, and does nothing in a viewport of 100 pixels or less.
    if (userZoomed_ || viewport_.width <= narrowest) return;
    const double length = std::max(host_.partLength(), 1.0);
    const double w = (viewport_.width - 2) / length;
    // Widens but never narrows. A viewport 802 wide and a part of 16 quarter notes give 800 / 16 =
    // 50, used if the current width is smaller.
    if (w > quarterWidth_) setQuarterWidth(std::min(w, maximumQuarterWidth));
}

RollPoint RollController::notesScrollPoint() const {
    const std::vector<PartNote>& notes = host_.notes();
    const TimeSignature meter = host_.timeSignature();
    // At least one beat, so the divisions by the bar below stay valid.
    const double bar = static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * beatOf(meter);
    double x = 0;
    if (!notes.empty()) {
        std::vector<double> starts;
        starts.reserve(notes.size());
        for (const PartNote& note : notes)
            starts.push_back(note.start.value());
        std::sort(starts.begin(), starts.end());
        static constexpr std::size_t cluster = 7;
        double first = starts.front();
        // Finds the first seven successive starts within less than two bars, passing over stray
        // early notes. In 4/4, starts of 0 and then 40 to 46 give 40. The bound is written as a
        // sum because subtracting from a small unsigned size would wrap.
        for (std::size_t i = 0; i + cluster - 1 < starts.size(); ++i) {
            if (starts[i + cluster - 1] < starts[i] + 2 * bar) {
                first = starts[i];
                break;
            }
        }
        // Notes that begin within the first 80 percent of the viewport need no sideways scroll.
        // Otherwise x goes back to the start of the bar: 42 in 4/4 becomes 40.
        if (first * quarterWidth_ > 0.8 * viewport_.width) {
            const double content = metrics().contentSize().width;
            x = std::floor(first / bar) * bar * quarterWidth_;
            x = std::max(0.0, std::min(x, content - viewport_.width));
        }
    }
    std::vector<int> pitches;
    for (const PartNote& note : notes) {
        const double at = note.start.value() * quarterWidth_;
        // Tests against the x about to be requested, not the current viewport, so the height suits
        // the notes that will be showing.
        if (at >= x && at < x + viewport_.width) pitches.push_back(note.pitch);
    }
    if (pitches.empty())
        for (const PartNote& note : notes)
            pitches.push_back(note.pitch);
    static constexpr int middleOfTheKeys = 66;
    int pitch = middleOfTheKeys;
    if (!pitches.empty()) {
        std::sort(pitches.begin(), pitches.end());
        // The median, the upper one for an even count, so a few very high or low notes don't move
        // the view.
        pitch = pitches[pitches.size() / 2];
    }
    const double y = std::max(0.0, rowOf(metrics(), pitch) * rowHeight_ - viewport_.height / 2);
    return {x, y};
}

void RollController::followPlayhead() {
    if (!follow_) return;
    const auto position = host_.playPosition();
    if (!position) return;
    static constexpr double rightMargin = 8;
    static constexpr double leftMargin = 16;
    const double x = *position * quarterWidth_;
    // No request while the playhead is in view, so the view moves in jumps rather than every
    // frame.
    if (x >= viewport_.left() && x <= viewport_.right() - rightMargin) return;
    const double content = metrics().contentSize().width;
    // Puts the playhead 16 pixels from the left edge, or less far left near the end of the
    // content. The max comes last, so content narrower than the viewport gives 0.
    const double to = std::max(0.0, std::min(content - viewport_.width, x - leftMargin));
    setScrollRequest(RollPoint{to, viewport_.y});
}

}  // namespace cadrillo
