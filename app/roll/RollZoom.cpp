// Zooming, fitting, scrolling and revealing, and the automatic widening and first scroll.

#include <algorithm>
#include <cmath>

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"
#include "core/editing/RollRows.h"

namespace cadrillo {

using namespace RollFields;

namespace {

constexpr double minimumQuarterWidth = RollMetrics::minimumQuarterWidth;
constexpr double maximumQuarterWidth = RollMetrics::maximumQuarterWidth;
constexpr double minimumRowHeight = RollMetrics::minimumRowHeight;
constexpr double maximumRowHeight = RollMetrics::maximumRowHeight;
// Fitted rows stay readable and never grow huge.
constexpr double minimumFitRowHeight = 9;
constexpr double maximumFitRowHeight = 28;
// A fit shows the whole span however long, so it may go below the narrowest zoom; zooming
// by a factor then keeps what the fit gave until it widens past the narrowest again.
constexpr double narrowestFit = 0.05;

}  // namespace

// The controller must already have its host, which is bound here for good. The touch sizes are
// written straight to the fields, so no signal goes out during construction.
RollZoom::RollZoom(RollController& controller) : controller_(controller), host_(controller.host()) {
    if (controller.touch()) {
        quarterWidth_ = 44;
        rowHeight_ = 18;
    }
}

void RollZoom::setQuarterWidth(double width) {
    if (assign(quarterWidth_, width)) emit controller_.zoomChanged();
}

void RollZoom::setRowHeight(double height) {
    if (assign(rowHeight_, height)) emit controller_.zoomChanged();
}

void RollZoom::setZoomBeforeFit(std::optional<SavedZoom> zoom) {
    // Unlike the other setters here, this one signals on every call, even if the value stays the
    // same.
    zoomBeforeFit_ = zoom;
    emit controller_.zoomChanged();
}

void RollZoom::setUserZoomed(bool on) {
    if (assign(userZoomed_, on)) emit controller_.zoomChanged();
}

void RollZoom::setCollapse(bool on) {
    if (assign(collapse_, on)) emit controller_.zoomChanged();
}

void RollZoom::setViewport(const RollRect& rect) {
    if (assign(viewport_, rect)) emit controller_.scrollChanged();
}

void RollZoom::setScrollRequest(std::optional<RollPoint> point) {
    if (assign(scrollRequest_, point)) emit controller_.scrollChanged();
}

// Builds the geometry for the given sizes without changing the current zoom. The pitch range is at
// least 21 to 108 and grows for notes beyond it: a note at 15 lowers the bottom to 15. Each call
// walks all the notes, so keep the result when several lookups follow.
RollMetrics RollZoom::metricsWith(double quarterWidth, double rowHeight) const {
    const std::vector<PartNote>& notes = host_.notes();
    int lowest = 21;
    int highest = 108;
    for (const PartNote& note : notes) {
        lowest = std::min<int>(lowest, note.pitch);
        highest = std::max<int>(highest, note.pitch);
    }
    const TimeSignature meter = host_.timeSignature();
    RollMetrics metrics(lowest, highest, host_.partLength().value(), barLength(meter),
                        beatLength(meter), quarterWidth, rowHeight);
    // The rows are built from the same widened range as the metrics; rowOf then uses them instead
    // of counting pitches.
    if (collapse_) metrics.collapsed = RollRows{RollRows::build(notes, true, lowest, highest)};
    return metrics;
}

RollMetrics RollZoom::metrics() const {
    return metricsWith(quarterWidth_, rowHeight_);
}

// Rows count down from the highest pitch: with 108 on top, pitch 72 is row 36. When collapsed, the
// nearest row stands in, so a pitch without a row of its own still gets a place.
int RollZoom::rowOf(const RollMetrics& metrics, int pitch) const {
    if (metrics.collapsed) return metrics.collapsed->nearestRow(pitch);
    return metrics.highest - pitch;
}

void RollZoom::zoomHorizontally(double factor, double anchorX) {
    setUserZoomed(true);
    const double w = quarterWidth_;
    // The lower bound is the current width if a fit left that under the minimum. From such a width
    // of 0.5, a factor of 0.5 clamps back to 0.5 and nothing moves, while a factor of 2 gives 1
    // instead of leaping to the minimum.
    const double next =
        std::clamp(factor * w, std::min(minimumQuarterWidth, w), maximumQuarterWidth);
    if (next == w) return;
    setQuarterWidth(next);
    // Uses the width from before the setter, so the content under the anchor stays at the same
    // place on screen.
    const double x = std::max(0.0, anchorX / w * next - (anchorX - viewport_.x));
    setScrollRequest(RollPoint{x, viewport_.y});
}

void RollZoom::zoomVertically(double factor, double anchorY) {
    setUserZoomed(true);
    const double h = rowHeight_;
    const double next = std::clamp(factor * h, minimumRowHeight, maximumRowHeight);
    if (next == h) return;
    setRowHeight(next);
    // The anchor's row stays put: with the height going from 20 to 10, the anchor at 100 and the
    // viewport at 80, y is 50 - 20 = 30.
    const double y = std::max(0.0, anchorY / h * next - (anchorY - viewport_.y));
    setScrollRequest(RollPoint{viewport_.x, y});
}

void RollZoom::zoomToBox(const RollRect& box) {
    // Must come before the setters, as it records the view that zoomToFit will restore.
    setZoomBeforeFit(SavedZoom{quarterWidth_, rowHeight_, {viewport_.x, viewport_.y}});
    const double w = quarterWidth_;
    const double h = rowHeight_;
    // A width under the minimum is kept as the lower bound here too, so a box wider than the
    // viewport cannot narrow it further.
    const double nextW = std::clamp(viewport_.width / std::max(box.width, 1.0) * w,
                                    std::min(minimumQuarterWidth, w), maximumQuarterWidth);
    const double nextH = std::clamp(viewport_.height / std::max(box.height, 1.0) * h,
                                    minimumRowHeight, maximumRowHeight);
    setQuarterWidth(nextW);
    setRowHeight(nextH);
    // The box's corner moves with the scale: an x of 200 at width 40 lies at 800 once the width is
    // 160.
    setScrollRequest(RollPoint{std::max(0.0, box.x * nextW / w), std::max(0.0, box.y * nextH / h)});
}

// The first call saves the view and fits; the next one restores it and clears the save, whatever
// selectionOnly says. A zoomToBox in between replaces the saved view.
void RollZoom::zoomToFit(bool selectionOnly) {
    setUserZoomed(true);
    if (const std::optional<SavedZoom> saved = zoomBeforeFit_) {
        setQuarterWidth(saved->quarterWidth);
        setRowHeight(saved->rowHeight);
        setScrollRequest(saved->origin);
        setZoomBeforeFit(std::nullopt);
        return;
    }
    const std::vector<PartNote>& notes = host_.notes();
    const NoteSelection indices =
        selectionOnly ? host_.selection() : NoteSelection::selectAll(notes);
    setZoomBeforeFit(SavedZoom{quarterWidth_, rowHeight_, {viewport_.x, viewport_.y}});
    bool any = false;
    double start = 0, end = 0;
    int low = 0, high = 0;
    for (const std::int64_t i : indices) {
        // Selected indices may lie outside the notes and are passed over; if none is left, the
        // whole part is fitted below.
        if (i < 0 || i >= static_cast<std::int64_t>(notes.size())) continue;
        const PartNote& note = notes[static_cast<std::size_t>(i)];
        const double noteEnd = (note.start + note.length).value();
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
        // A lone note shorter than a beat is fitted as if it filled one.
        const double span = std::max(end - start, beatLength(host_.timeSignature()));
        setQuarterWidth(
            std::clamp(viewport_.width * 0.85 / span, narrowestFit, maximumQuarterWidth));
        setRowHeight(std::clamp(viewport_.height * 0.8 / (high - low + 3), minimumFitRowHeight,
                                maximumFitRowHeight));
        const RollMetrics m = metrics();
        // The middle between the rows just outside the range. With 108 on top and rows 20 high,
        // pitches 60 to 64 give rows 43 and 49, so 860 and 980, and the middle is 920.
        const double top = rowOf(m, high + 1) * rowHeight_;
        const double bottom = rowOf(m, low - 1) * rowHeight_;
        const double midX = (start + end) / 2 * quarterWidth_;
        const double midY = (top + bottom) / 2;
        setScrollRequest(RollPoint{std::max(0.0, midX - viewport_.width / 2),
                                   std::max(0.0, midY - viewport_.height / 2)});
        return;
    }
    const double length = host_.partLength().value();
    const double width = length <= 1 ? viewport_.width : viewport_.width / length;
    // A part of 4000 quarter notes in a viewport 800 wide gets 0.2, which the fit's own lower
    // bound allows.
    setQuarterWidth(std::clamp(width, narrowestFit, maximumQuarterWidth));
    static constexpr int c5 = 72;
    // The size of 1 by 1 keeps this from equalling the empty rectangle, which reveal ignores, even
    // in row 0.
    reveal(RollRect{0, rowHeight_ * rowOf(metrics(), c5), 1, 1});
}

void RollZoom::scrollBy(double dx, double dy) {
    const RollSize content = metrics().contentSize();
    // Content narrower than the viewport leaves 0 as the one possible x, whatever dx is.
    const double x =
        std::clamp(viewport_.x + dx, 0.0, std::max(0.0, content.width - viewport_.width));
    const double y =
        std::clamp(viewport_.y + dy, 0.0, std::max(0.0, content.height - viewport_.height));
    setScrollRequest(RollPoint{x, y});
}

void RollZoom::reveal(const RollRect& rect) {
    if (rect == RollRect{}) return;
    const bool visible = rect.left() >= viewport_.left() && rect.right() <= viewport_.right() &&
                         rect.top() >= viewport_.top() && rect.bottom() <= viewport_.bottom();
    // A rectangle that is partly hidden counts as not visible and gets centred.
    if (visible) return;
    setScrollRequest(RollPoint{std::max(0.0, rect.x + rect.width / 2 - viewport_.width / 2),
                               std::max(0.0, rect.y + rect.height / 2 - viewport_.height / 2)});
}

// Gentler than reveal: each axis moves only if the rectangle sticks out along it, so a note that
// is merely too high keeps the horizontal position.
void RollZoom::bringIntoView(const RollRect& rect) {
    if (rect == RollRect{}) return;
    double x = viewport_.x;
    // A rectangle wider than the viewport is shown from its left edge, as centring would hide its
    // beginning.
    if (rect.left() < viewport_.left() || rect.right() > viewport_.right())
        x = rect.width > viewport_.width ? rect.x : rect.x + rect.width / 2 - viewport_.width / 2;
    double y = viewport_.y;
    if (rect.top() < viewport_.top() || rect.bottom() > viewport_.bottom())
        y = rect.y + rect.height / 2 - viewport_.height / 2;
    if (x == viewport_.x && y == viewport_.y) return;
    setScrollRequest(RollPoint{std::max(0.0, x), std::max(0.0, y)});
}

RollRect RollZoom::frameOfNotes(const NoteSelection& indices) const {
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
        // Rebuilt from the edges, since the width and height follow from the union and not from
        // either rectangle.
        frame = RollRect{left, top, right - left, bottom - top};
    }
    return frame.value_or(RollRect{});
}

// Picks a content x that is in view: the playhead, else the start of the earliest selected note,
// else the viewport's left edge.
double RollZoom::steadyX() const {
    const auto shows = [this](double x) { return x >= viewport_.left() && x <= viewport_.right(); };
    const double playhead = host_.position().value() * quarterWidth_;
    if (shows(playhead)) return playhead;
    const std::vector<PartNote>& notes = host_.notes();
    std::optional<double> first;
    for (const std::int64_t i : host_.selection())
        if (i >= 0 && i < static_cast<std::int64_t>(notes.size()))
            first = std::min(first.value_or(notes[static_cast<std::size_t>(i)].start.value()),
                             notes[static_cast<std::size_t>(i)].start.value());
    // Only the earliest selected note is tried; if it is out of view, later ones that are visible
    // don't count.
    if (first && shows(*first * quarterWidth_)) return *first * quarterWidth_;
    return viewport_.left();
}

RollPoint RollZoom::viewportCenter() const {
    return {viewport_.x + viewport_.width / 2, viewport_.y + viewport_.height / 2};
}

void RollZoom::widenToFit() {
    static constexpr double narrowest = 100;
    // Any zoom by factor or fit sets userZoomed_, even one that changed nothing, and so ends the
    // automatic widening.
    if (userZoomed_ || viewport_.width <= narrowest) return;
    const double length = std::max(host_.partLength().value(), 1.0);
    // Stays 2 pixels short of the viewport. A part shorter than one quarter note counts as one.
    const double w = (viewport_.width - 2) / length;
    if (w > quarterWidth_) setQuarterWidth(std::min(w, maximumQuarterWidth));
}

// Computes where the first scroll should go and leaves the request to the caller. Without notes it
// gives x 0 and the row of pitch 66 at mid-height.
RollPoint RollZoom::notesScrollPoint() const {
    const std::vector<PartNote>& notes = host_.notes();
    const TimeSignature meter = host_.timeSignature();
    const double bar =
        static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * beatLength(meter);
    double x = 0;
    if (!notes.empty()) {
        std::vector<double> starts;
        starts.reserve(notes.size());
        for (const PartNote& note : notes)
            starts.push_back(note.start.value());
        std::sort(starts.begin(), starts.end());
        static constexpr std::size_t cluster = 7;
        // Stays the earliest start if no seven notes lie close enough together, or if there are
        // fewer than seven.
        double first = starts.front();
        for (std::size_t i = 0; i + cluster - 1 < starts.size(); ++i) {
            if (starts[i + cluster - 1] < starts[i] + 2 * bar) {
                first = starts[i];
                break;
            }
        }
        if (first * quarterWidth_ > 0.8 * viewport_.width) {
            const double content = metrics().contentSize().width;
            // Rounds down to the bar line so that the bar is seen from its beginning, then holds x
            // within the content.
            x = std::floor(first / bar) * bar * quarterWidth_;
            x = std::max(0.0, std::min(x, content - viewport_.width));
        }
    }
    std::vector<int> pitches;
    for (const PartNote& note : notes) {
        const double at = note.start.value() * quarterWidth_;
        if (at >= x && at < x + viewport_.width) pitches.push_back(note.pitch);
    }
    // No note starts in the strip to be shown, so the pitches of the whole part decide.
    if (pitches.empty())
        for (const PartNote& note : notes)
            pitches.push_back(note.pitch);
    static constexpr int middleOfTheKeys = 66;
    int pitch = middleOfTheKeys;
    if (!pitches.empty()) {
        std::sort(pitches.begin(), pitches.end());
        pitch = pitches[pitches.size() / 2];
    }
    // Puts the top edge of the median pitch's row at mid-height, or stops at the top of the
    // content.
    const double y = std::max(0.0, rowOf(metrics(), pitch) * rowHeight_ - viewport_.height / 2);
    return {x, y};
}

}  // namespace cadrillo
