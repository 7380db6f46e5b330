/*
 * Draws and handles the three strips around the roll's grid: the key column, the bar ruler and the
 * small map of the whole part. Each paints from the shared controller's zoom, gesture, snap and
 * host, and its mouse handlers write back to them: keys set the selection, the ruler sets the
 * cycle or playhead, the map scrolls and zooms. The changes come back as signals that repaint the
 * strips, so the widgets keep little more than the state of a running drag. Mouse positions are in
 * widget points and need the scroll offset added before they mean a pitch or a time.
 */
#include "app/roll/views/RollEdges.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/PageAccent.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollDrawing.h"
#include "app/roll/views/RollMotion.h"
#include "core/editing/NoteSummary.h"

namespace cadrillo {

namespace {

QColor grey(double white, double opacity = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(opacity));
}
QColor at(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}
// Counts semitones up from C, which pitch 0 is. Pitch 61 leaves 1 and is a black key, pitch 64
// leaves 4 and is a white one.
bool isBlack(int pitch) {
    const int c = pitch % 12;
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}
// Ties a strip to what it draws from. The widget is the receiver, so Qt drops the connections when
// it is destroyed, and several updates before the next paint event merge into one repaint.
void repaintOn(QWidget* widget, RollController& roll) {
    for (auto signal : {&RollController::zoomChanged, &RollController::scrollChanged,
                        &RollController::gridChanged, &RollController::gestureChanged,
                        &RollController::pointerChanged})
        QObject::connect(&roll, signal, widget, qOverload<>(&QWidget::update));
    for (auto signal : {&RollHost::notesChanged, &RollHost::selectionChanged,
                        &RollHost::cursorChanged, &RollHost::materialChanged})
        QObject::connect(&roll.host(), signal, widget, qOverload<>(&QWidget::update));
}

}  // namespace

// ---- Keyboard ----

RollKeyboard::RollKeyboard(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    setFixedWidth(keyboardWidth);
    setToolTip(QStringLiteral("Click a key to select its notes; Shift-click or drag for more"));
    repaintOn(this, roll_);
}

void RollKeyboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RollMetrics m = roll_.zoom().metrics();
    const double top = roll_.zoom().viewport().y;
    const double w = width();
    const QColor accent = PageAccent::of(this);
    const auto& preview = roll_.gesture().preview();
    // Notes and selection must come from the same source, since the selection holds indexes into
    // the notes. While a gesture previews its result, both are the preview's.
    const auto& notes = preview ? preview->notes : roll_.host().notes();
    const NoteSelection& selection = preview ? preview->selection : roll_.host().selection();
    std::set<int> marked;
    for (const std::int64_t index : selection)
        if (index >= 0 && static_cast<std::size_t>(index) < notes.size())
            marked.insert(notes[static_cast<std::size_t>(index)].pitch);
    std::optional<int> hovered;
    // The hover is already in content points, so no scroll offset is added here, unlike in dragTo.
    if (roll_.gesture().hover()) hovered = m.pitch(roll_.gesture().hover()->y);

    // From here on y is in content points, the same as the metrics give for the rows.
    painter.translate(0, -top);
    QFont font = Font::text(std::min(m.rowHeight - 2, 10.0), Font::bold);
    painter.setFont(font);
    for (const int pitch : RollDrawing::visiblePitches(m, top, top + height())) {
        const double y = m.y(pitch);
        const QRectF row(0, y, w, m.rowHeight);
        // The light ground fills the whole row first, so it still shows to the right of a black
        // key, which covers 62% of the width.
        painter.fillRect(row, grey(0.86));
        const bool black = isBlack(pitch);
        const double keyWidth = black ? 0.62 * w : w;
        if (black) {
            QPainterPath key;
            key.addRoundedRect(QRectF(0, y, keyWidth, m.rowHeight), 1.5, 1.5);
            painter.fillPath(key, grey(0.1));
        }
        // C and F have a white key directly below them in pitch, B and E, so no black key
        // separates the two and a thin line does.
        if (pitch % 12 == 0 || pitch % 12 == 5)
            painter.fillRect(QRectF(0, row.bottom() - 0.5, w, 0.5), grey(0, 0.35));
        const bool isMarked = marked.contains(pitch);
        // A key both marked and hovered gets the stronger tint. The held key is painted after
        // this, in the full accent, and so covers either.
        if (isMarked || hovered == pitch)
            painter.fillRect(QRectF(0, y, keyWidth, m.rowHeight),
                             at(accent, isMarked ? 0.75 : 0.35));
        if (heldPitch_ == pitch) painter.fillRect(QRectF(0, y, keyWidth, m.rowHeight), accent);
        // Collapsed rows need not be neighbouring pitches, so each is named; otherwise the C keys
        // and the held key are enough. Rows under 7 points have no room for text.
        if ((m.collapsed || pitch % 12 == 0 || heldPitch_ == pitch) && m.rowHeight >= 7) {
            painter.setPen(grey(0, 0.6));
            painter.drawText(QRectF(0, y, w - 3, m.rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromStdString(noteName(pitch)));
        }
    }
    // Starts at the scroll offset because the painter is still shifted; at 0 the line would scroll
    // away with the rows.
    painter.fillRect(QRectF(w - 1, top, 1, height()), grey(0, 0.6));
}

void RollKeyboard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    start_ = event->position();
    // Handled as a drag of no length, so a plain click already selects the key's notes.
    dragTo(event->position(), event->modifiers());
}

void RollKeyboard::mouseMoveEvent(QMouseEvent* event) {
    if (down_) dragTo(event->position(), event->modifiers());
}

void RollKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    // Emptied so that the next press counts as a new drag and can sound its key.
    dragStart_.reset();
    heldPitch_.reset();
    update();
}

// Selects the notes on the pitches between the pressed key and the one under the mouse. Called on
// the press and again on each move until the release.
void RollKeyboard::dragTo(QPointF location, Qt::KeyboardModifiers modifiers) {
    const RollMetrics m = roll_.zoom().metrics();
    const double top = roll_.zoom().viewport().y;
    const int start = m.pitch(start_.y() + top);
    const int current = m.pitch(location.y() + top);
    heldPitch_ = current;
    RollHost& host = roll_.host();
    // Empty just on the first call after a press, so the pressed key sounds once and the keys
    // dragged over stay silent.
    if (!dragStart_) {
        dragStart_ = start;
        if (roll_.audition().midiOut())
            host.transport().previewNote(static_cast<std::uint8_t>(start));
    }
    std::set<int> pitches;
    // Both ends count, whichever way the drag goes: from 64 down to 60 takes 60, 61, 62, 63 and
    // 64.
    for (int p = std::min(start, current); p <= std::max(start, current); ++p)
        pitches.insert(p);
    // Built afresh from the whole span, so without Shift, dragging back towards the start lets go
    // of notes again. With Shift, the host's present selection is merged in before it is replaced.
    NoteSelection selection = NoteSelection::pitches(host.notes(), pitches);
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        const NoteSelection& held = host.selection();
        selection.insert(held.begin(), held.end());
    }
    host.setSelection(selection);
    update();
}

// ---- Ruler ----

RollRuler::RollRuler(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    setFixedHeight(rulerHeight);
    setToolTip(QStringLiteral(
        "Click to move the playhead · drag to set a cycle range · double-click to fit"));
    repaintOn(this, roll_);
}

void RollRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const RollMetrics m = roll_.zoom().metrics();
    const double h = height();
    const double qw = m.quarterWidth;
    const double left = roll_.zoom().viewport().x;
    painter.fillRect(rect(), grey(0.12));
    // Shifts x alone: bars, cycle and playhead are placed in content points, while heights stay
    // those of the widget.
    painter.translate(-left, 0);
    painter.setFont(Font::text(Font::footnote, Font::bold));
    for (const auto& bar : RollDrawing::rulerBars(m, left, width())) {
        painter.fillRect(QRectF(bar.x, 0.35 * h, 1, 0.65 * h), QColor::fromRgbF(1, 1, 1, 0.35f));
        if (bar.numbered) {
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
            painter.drawText(QRectF(bar.x + 4, 0.55 * h - 8, 60, 16),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(bar.index + 1));
        }
        if (bar.ticks) {
            // Ticks are set only where a beat is at least 8 points wide, so the divisor is above
            // zero here. A bar of 3 quarters with beats of 0.5 has 6 beats and gets 5 ticks, as
            // the bar line marks the first.
            const auto n = static_cast<long long>(std::round(m.quartersPerBar / m.quartersPerBeat));
            for (long long j = 1; j < n; ++j)
                painter.fillRect(QRectF(qw * (static_cast<double>(bar.index) * m.quartersPerBar +
                                              static_cast<double>(j) * m.quartersPerBeat),
                                        0.72 * h, 1, 0.28 * h),
                                 QColor::fromRgbF(1, 1, 1, 0.18f));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& cycle = roll_.snap().cycle();
    // A cycle that is set wins over one fading out, so a new cycle shows at full strength even
    // during the fade.
    if (const auto& shown = cycle ? cycle : cleared_) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(shown->lower * qw, 1, (shown->upper - shown->lower) * qw, 8), 3,
                           3);
        painter.fillPath(bar, at(PageAccent::of(this), 0.75 * (cycle ? 1 : clearing())));
    }
    // The playhead mark is a triangle 10 points wide and 8 high, its tip on the cursor at the
    // ruler's lower edge.
    const double c = roll_.host().cursor().value() * qw;
    QPainterPath mark;
    mark.moveTo(c - 5, h - 8);
    mark.lineTo(c + 5, h - 8);
    mark.lineTo(c, h);
    mark.closeSubpath();
    painter.fillPath(mark, QColor::fromRgbF(1, 1, 1, 0.85f));
}

// Strength of the fading cycle bar, read under the same name that the release handler starts the
// motion with. The two names have to stay equal.
double RollRuler::clearing() const {
    return cleared_ ? RollMotion::progress(*this, "clearing", 0) : 0;
}

// Scrolled by 200 points with quarters 50 wide, x = 100 is quarter 6. Positions outside the part
// are held to its start or end.
double RollRuler::quarterAt(double x) const {
    const RollMetrics m = roll_.zoom().metrics();
    return std::min(m.lengthQuarters,
                    std::max(0.0, (x + roll_.zoom().viewport().x) / m.quarterWidth));
}

// Only notes where the press was. Whether it is a click or a drag shows later, by whether the
// mouse goes more than 4 points sideways.
void RollRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    start_ = event->position();
}

void RollRuler::mouseMoveEvent(QMouseEvent* event) {
    if (!down_ || std::abs(event->position().x() - start_.x()) <= 4) return;
    const RollHost& host = roll_.host();
    // The cycle follows the mouse during the drag. When the span is empty, the cycle set before
    // stays as it is.
    if (const auto cycle =
            RollDrawing::cycleOfDrag(quarterAt(start_.x()), quarterAt(event->position().x()),
                                     host.timeSignature(), host.partLength().value()))
        roll_.snap().setCycle(RollSnap::CycleRange{cycle->lower, cycle->upper});
}

// Qt sends this in place of the second press, so it has to set up the press state itself, or the
// release after it would be ignored. The first click's release has already been handled by then.
void RollRuler::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    doubleClick_ = true;
    start_ = event->position();
}

void RollRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    // Cleared before the drag check below returns, so a double-click that turns into a drag
    // doesn't make the next click zoom to fit.
    const bool second = std::exchange(doubleClick_, false);
    if (std::abs(event->position().x() - start_.x()) > 4) return;
    const double q = quarterAt(event->position().x());
    if (second) {
        roll_.perform(RollCommand::of(RollCommand::Case::zoomToFit));
        return;
    }
    const auto& cycle = roll_.snap().cycle();
    // The cycle bar lies in the ruler's top 9 points. A click there within the cycle removes it
    // and leaves the playhead alone; the cycle's end itself is outside.
    if (cycle && event->position().y() < 10 && cycle->lower <= q && q < cycle->upper) {
        // The bar fades out where it was.
        cleared_ = cycle;
        // The range has to be in cleared_ before this call, since afterwards it is all the paint
        // has to draw the fading bar from.
        roll_.snap().setCycle(std::nullopt);
        RollMotion::run(
            *this, "clearing", 1, 0, RollMotion::quick, RollMotion::easeOut(),
            [this](double) { update(); }, [this] { cleared_.reset(); });
        return;
    }
    const double s = roll_.snap().snapStep();
    // With a step of 0.5, quarter 3.3 goes to 3.5. Rounding can pass the part's end, for example
    // 9.75 to 10 in a part of 9.75, so the result is limited again below.
    const double snapped = s > 0 ? s * std::round(q / s) : q;
    roll_.host().setCursor(
        QuarterNotes(std::min(roll_.host().partLength().value(), std::max(0.0, snapped))));
}

// ---- Overview ----

RollOverview::RollOverview(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    setFixedHeight(stripHeight);
    setToolTip(QStringLiteral(
        "The whole part: drag the box to move, drag its edges to zoom, click to jump"));
    repaintOn(this, roll_);
}

void RollOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RollMetrics m = roll_.zoom().metrics();
    const double w = width();
    const double h = height();
    // Fits the whole content into the strip's width. The lower limit of 1 avoids dividing by zero
    // when the content has no width.
    const double scale = w / std::max(m.contentSize().width, 1.0);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    painter.fillPath(ground, grey(0.1));
    const QColor accent = PageAccent::of(this);
    const auto& notes =
        roll_.gesture().preview() ? roll_.gesture().preview()->notes : roll_.host().notes();
    const double rows = std::max(m.rowCount(), 1);
    const QColor played = at(accent, 0.85);
    const QColor muted = at(accent, 0.3);
    // Notes are at least 1 point wide, so short ones don't vanish in a long part. The rows share
    // the height less a margin of 2 points at top and bottom.
    for (const PartNote& note : notes)
        painter.fillRect(QRectF(scale * note.start.value() * m.quarterWidth,
                                (h - 4) * m.row(note.pitch) / rows + 2,
                                std::max(scale * note.length.value() * m.quarterWidth, 1.0), 1.5),
                         note.muted ? muted : played);
    QPainterPath box;
    box.addRoundedRect(RollDrawing::overviewBox(m, roll_.zoom().viewport(), w), 3, 3);
    painter.fillPath(box, QColor::fromRgbF(1, 1, 1, 0.1f));
    painter.strokePath(box, QPen(QColor::fromRgbF(1, 1, 1, 0.55f), 1));
}

void RollOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QRectF box =
        RollDrawing::overviewBox(roll_.zoom().metrics(), roll_.zoom().viewport(), width());
    const double s = event->position().x();
    // The edges take presses up to 6 points to either side, before the inside is considered. In a
    // very narrow box where both would match, the left one wins.
    if (std::abs(s - box.left()) < 6) {
        grab_ = Grab::left;
    } else if (std::abs(s - box.right()) < 6) {
        grab_ = Grab::right;
    } else {
        grab_ = Grab::move;
        // Pressing inside a box from 100 to 160 at 120 keeps an offset of 20, so the box doesn't
        // jump. Pressing outside it, at 300, takes half the width and centres the box there, as
        // far as the part's ends allow.
        offset_ = s >= box.left() && s <= box.right() ? s - box.left() : box.width() / 2;
    }
    dragTo(s);
}

void RollOverview::mouseMoveEvent(QMouseEvent* event) {
    if (grab_) dragTo(event->position().x());
}

void RollOverview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) grab_.reset();
}

// Turns a strip position into a scroll or a zoom, by what the press grabbed. The box is worked out
// anew on each call, because the previous call may have changed the viewport.
void RollOverview::dragTo(double x) {
    const RollMetrics m = roll_.zoom().metrics();
    const RollRect v = roll_.zoom().viewport();
    const double w = width();
    const double contentWidth = std::max(m.contentSize().width, 1.0);
    const double scale = w / contentWidth;
    const QRectF box = RollDrawing::overviewBox(m, v, w);
    if (grab_ == Grab::move) {
        // Held between the content's start and the last position that still fills the viewport;
        // content narrower than the viewport stays at 0. The vertical scroll is passed on
        // unchanged.
        const double left =
            std::min(std::max(0.0, contentWidth - v.width), std::max(0.0, (x - offset_) / scale));
        roll_.zoom().setScrollRequest(RollPoint{left, v.y});
        return;
    }
    // The distance from the opposite edge to the mouse is the wanted box width, at least 12
    // points.
    const double anchor = grab_ == Grab::left ? box.right() : box.left();
    const double span = std::max(std::abs(anchor - x), 12.0);
    const double quarters = m.lengthQuarters * span / w;
    // Passes the wanted quarter width divided by the present one. For 64 quarters in a 640-point
    // strip, a span of 100 means 10 quarters; an 800-point viewport then needs 80 points per
    // quarter, and from 40 that is a factor of 2.
    roll_.zoom().zoomHorizontally(v.width / std::max(quarters, 0.25) / m.quarterWidth,
                                  v.x + v.width / 2);
}

}  // namespace cadrillo
