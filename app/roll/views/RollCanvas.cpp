/*
 * Paints the roll in content coordinates, shifted by the viewport's corner, in two groups: layers
 * (background, rows, grid lines, ghosts, notes) and overlays (cursor, time handles, marquee, zoom
 * box). Both draw from the controller and its host, with a gesture's preview standing in for the
 * host's notes and selection while there is one. Signals from the two lead to update, some for the
 * whole canvas and some for areas found by comparing kept state with the present one. paintEvent
 * then draws the layers for each asked part, clipped to it, and the overlays once on top.
 */
#include "app/roll/views/RollCanvas.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollDrawing.h"
#include "core/editing/NoteVelocity.h"

namespace cadrillo {

namespace {

// The glow image gets a margin of twice this on each side, 10 points, and drawLayers places it by
// the same margin. reach must not fall below that, or a partial repaint would leave the glow's rim
// behind.
constexpr double glowRadius = 5;
// How far a note's drawing reaches past its rectangle: the glow of a selected note, then
// its outline.
constexpr int reach = 12;
// Past this many changed places the whole canvas is repainted; where is not worth finding.
constexpr std::size_t mostAreas = 400;

QColor grey(double white, double opacity = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(opacity));
}
// The grid's own background, under the canvas.
QColor underneath() {
    return grey(0.085);
}
QColor white(double opacity) {
    return grey(1, opacity);
}
QColor black(double opacity) {
    return grey(0, opacity);
}
QColor at(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}
QRectF qrect(const RollRect& r) {
    return {r.x, r.y, r.width, r.height};
}
// Rectangles that only share an edge do not meet: one ending at 10 and one starting at 10 give
// false.
bool meets(const RollRect& a, const RollRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}
RollRect grown(const RollRect& r, double by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}
QRect covering(const RollRect& r) {
    return qrect(r).toAlignedRect();
}
// QPainter hands a fill of a hundred lines or more to its thread pool, in pieces; for the
// thin lines of the grid the hand-over costs far more than the fill. So tall fills go in
// bands of 32 points, cut at multiples of 32, which changes no pixel.
void fillInBands(QPainter& painter, const QRectF& r, const QColor& color) {
    constexpr double band = 32;
    // A fill from 20 to 70 goes as 20 to 32, 32 to 64 and 64 to 70. The floor plus one moves on to
    // the next multiple even when top already lies on one, so the loop ends.
    for (double top = r.top(); top < r.bottom();) {
        const double bottom = std::min(r.bottom(), (std::floor(top / band) + 1) * band);
        painter.fillRect(QRectF(r.left(), top, r.width(), bottom - top), color);
        top = bottom;
    }
}
QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Three box blurs come close to a Gaussian of the radius. Each box is a running sum over
// the line, shrinking at its ends.
void blur(QImage& image, int radius) {
    const int w = image.width();
    const int h = image.height();
    // For radius 5 the box is 2, so each pixel becomes the mean of up to 5 pixels, from 2 before
    // it to 2 after.
    const int box = std::max(1, radius / 2);
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int count = horizontal ? h : w;
            const int length = horizontal ? w : h;
            for (int i = 0; i < count; ++i) {
                auto pixel = [&](int j) -> QRgb& {
                    return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(i))[j]
                                      : reinterpret_cast<QRgb*>(image.scanLine(j))[i];
                };
                // The line is copied first because the means are written over the pixels they are
                // made from.
                for (int j = 0; j < length; ++j)
                    line[static_cast<std::size_t>(j)] = pixel(j);
                int sum[4] = {};
                int n = 0;
                const auto add = [&](int k, int sign) {
                    const QRgb c = line[static_cast<std::size_t>(k)];
                    sum[0] += sign * qRed(c);
                    sum[1] += sign * qGreen(c);
                    sum[2] += sign * qBlue(c);
                    sum[3] += sign * qAlpha(c);
                    n += sign;
                };
                for (int k = 0; k < std::min(box, length); ++k)
                    add(k, 1);
                // The sum takes in the pixel entering the box and drops the one leaving it. With
                // box 2, pixel 0 averages pixels 0 to 2, pixel 2 averages 0 to 4 and pixel 3
                // averages 1 to 5. n counts what is in the box and is at least 1, as the pixel
                // itself is there.
                for (int j = 0; j < length; ++j) {
                    if (j + box < length) add(j + box, 1);
                    if (j - box - 1 >= 0) add(j - box - 1, -1);
                    pixel(j) = qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
                }
            }
        }
    }
}

}  // namespace

RollCanvas::RollCanvas(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    // The canvas only shows; mouse events pass to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every paint covers its part with what shows under the canvas, so what is under it is
    // not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (auto signal : {&RollController::zoomChanged, &RollController::scrollChanged,
                        &RollController::gridChanged, &RollController::displayChanged})
        connect(&roll_, signal, this, qOverload<>(&QWidget::update));
    RollHost& host = roll_.host();
    connect(&host, &RollHost::materialChanged, this, qOverload<>(&QWidget::update));
    for (auto signal : {&RollHost::notesChanged, &RollHost::selectionChanged})
        connect(&host, signal, this, &RollCanvas::layersChanged);
    // The preview and ghosts come from the gesture, and so do the handles, marquee and zoom box,
    // so both groups are compared.
    connect(&roll_, &RollController::gestureChanged, this, [this] {
        layersChanged();
        overlaysChanged();
    });
    connect(&roll_, &RollController::pointerChanged, this, &RollCanvas::layersChanged);
    connect(&host, &RollHost::cursorChanged, this, &RollCanvas::overlaysChanged);
    const auto& preview = roll_.gesture().preview();
    notes_ = preview ? preview->notes : host.notes();
    selected_ = selectedFlags(notes_);
    ghosts_ = roll_.gesture().ghosts();
    hovered_ = hoveredPitch();
    overlays_ = overlayAreas();
}

// Turns the selection's indexes into one flag for each note, so that the drawing loop can look a
// note up by its position. The selection is the preview's while there is one, else the host's;
// notes has to be picked by the same rule, as the callers do. Indexes outside the list are passed
// over.
std::vector<char> RollCanvas::selectedFlags(const std::vector<PartNote>& notes) const {
    const auto& preview = roll_.gesture().preview();
    const NoteSelection& selection = preview ? preview->selection : roll_.host().selection();
    std::vector<char> flags(notes.size(), 0);
    for (const std::int64_t i : selection)
        if (i >= 0 && static_cast<std::size_t>(i) < flags.size())
            flags[static_cast<std::size_t>(i)] = 1;
    return flags;
}

std::optional<int> RollCanvas::hoveredPitch() const {
    if (!roll_.gesture().hover()) return std::nullopt;
    return roll_.zoom().metrics().pitch(roll_.gesture().hover()->y);
}

// Draws the content rectangle v with its corner at the painter's origin, layers and overlays
// together. It sets no clip, so notes and their glow can run past v.
void RollCanvas::paint(QPainter& painter, const RollRect& v, const QColor& accent) {
    const auto& preview = roll_.gesture().preview();
    const std::vector<PartNote>& notes = preview ? preview->notes : roll_.host().notes();
    const std::vector<char> selected = selectedFlags(notes);
    painter.save();
    painter.translate(-v.x, -v.y);
    drawLayers(painter, v, accent, {notes, selected, roll_.gesture().ghosts(), hoveredPitch()});
    drawOverlays(painter, v, accent);
    painter.restore();
}

// Expects a painter already moved to content coordinates. Later drawing covers earlier, so the
// order counts: background, rows, cycle, grid lines, the shade past the part's end, ghosts, then
// notes. Returns the number of notes drawn, muted ones included and ghosts left out.
long long RollCanvas::drawLayers(QPainter& painter, const RollRect& area, const QColor& accent,
                                 const Layers& layers) {
    const RollMetrics m = roll_.zoom().metrics();
    const double qw = m.quarterWidth;
    // Rows and lines run a little past the area, so that its edges are drawn as they are
    // inside a larger one.
    const RollRect v = grown(area, 2);
    long long drawn = 0;

    painter.save();
    painter.setPen(Qt::NoPen);
    const auto fillTall = [&painter](const QRectF& r, const QColor& color) {
        fillInBands(painter, r, color);
    };
    const RollSize content = m.contentSize();
    fillTall(QRectF(0, 0, content.width, content.height).intersected(qrect(v)), grey(0.085));

    // Rows.
    std::optional<Scale> scale;
    // A chosen scale wins over the song's key; with neither, or with key rows switched off, no row
    // gets the accent.
    if (roll_.display().showKeyRows())
        scale = roll_.snap().chosenScale() ? roll_.snap().chosenScale() : roll_.snap().songKey();
    for (const int pitch : RollDrawing::visiblePitches(m, v.y, v.bottom())) {
        const QRectF row(v.x, m.y(pitch), v.width, m.rowHeight);
        // Counted from C, 1, 3, 6, 8 and 10 are the black keys, which get darker rows. The lines
        // under 0 and 5, C and F, mark the places where two white keys lie side by side.
        const int pitchClass = pitch % 12;
        if (pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 ||
            pitchClass == 10)
            painter.fillRect(row, black(0.32));
        // The root's rows are tinted more strongly: with root 2, pitch 62 leaves remainder 0 and
        // gets 0.075, while pitch 64 leaves 2 and, if the scale has it, gets 0.035.
        if (scale && scale->contains(pitch))
            painter.fillRect(row,
                             at(accent, (pitch - scale->root.value()) % 12 == 0 ? 0.075 : 0.035));
        if (pitchClass == 0)
            painter.fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1), white(0.09));
        else if (pitchClass == 5)
            painter.fillRect(QRectF(row.left(), row.bottom() - 0.5, row.width(), 0.5), white(0.04));
        if (layers.hovered == pitch) painter.fillRect(row, white(0.035));
    }

    if (const auto& cycle = roll_.snap().cycle())
        fillTall(QRectF(cycle->lower * qw, v.y, (cycle->upper - cycle->lower) * qw, v.height),
                 at(accent, 0.06));

    using Kind = RollDrawing::GridLine::Kind;
    for (const auto& line : RollDrawing::gridLines(m, v.x, v.right(), roll_.snap().step())) {
        const double width = line.kind == Kind::bar ? 1.2 : line.kind == Kind::beat ? 1 : 0.6;
        const double opacity = line.kind == Kind::bar    ? 0.28
                               : line.kind == Kind::beat ? 0.13
                                                         : 0.06;
        // Lines are centred on their time: at 30 points a quarter, a bar line at quarter 4 runs
        // from 119.4 to 120.6.
        fillTall(QRectF(line.quarter * qw - width / 2, v.y, width, v.height), white(opacity));
    }

    // The view can reach past the part's end. The shade goes over the rows and grid lines there,
    // while notes are drawn later and keep their full colour.
    const double end = m.lengthQuarters * qw;
    if (v.right() > end) fillTall(QRectF(end, v.y, v.right() - end, v.height), black(0.45));

    painter.setRenderHint(QPainter::Antialiasing);
    // A note is drawn wherever its glow or outline meets the area, so that a piece of the
    // area shows what the whole shows there.
    const RollRect near = grown(area, reach);
    QPen dashed(at(accent, 0.35), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({3, 2});
    for (const PartNote& ghost : layers.ghosts) {
        const RollRect r = m.noteRect(ghost);
        if (!meets(r, near)) continue;
        const QPainterPath shape = rounded(qrect(r), 3);
        painter.fillPath(shape, at(accent, 0.12));
        painter.strokePath(shape, dashed);
    }

    const QFont labelFont = Font::text(Font::footnote, Font::bold);
    // A note's rectangle is at least 3 points wide: the time test before it keeps a long
    // part's notes out of view cheap to pass over.
    const double firstQuarter = (near.x - 3) / qw;
    const double lastQuarter = near.right() / qw;
    const std::vector<PartNote>& notes = layers.notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PartNote& note = notes[i];
        const double start = note.start.value();
        if (start > lastQuarter || start + note.length.value() < firstQuarter) continue;
        const RollRect r = m.noteRect(note);
        if (!meets(r, near)) continue;
        ++drawn;
        const QRectF box = qrect(r);
        // A 6-point note gets corners of 2, and one of 9 points or more gets 3.
        const double radius = std::min(box.height() / 3, 3.0);
        const QPainterPath shape = rounded(box, radius);
        const bool selected = i < layers.selected.size() && layers.selected[i];
        // A muted note ends here: grey in place of its colour, and no glow, velocity bar or label.
        // Its selection shows only in the heavier, brighter outline.
        if (note.muted) {
            painter.fillPath(shape, grey(0.42, 0.38));
            painter.strokePath(shape, QPen(grey(0.6, selected ? 0.9 : 0.35), selected ? 1.5 : 0.8));
            continue;
        }
        const QColor base = roll_.display().colorByVelocity()
                                ? Color::fromRGB(NoteVelocity::color(note.velocity))
                                : accent;
        if (selected) {
            // The image holds the blurred shape set in by the margin, so it is placed that much
            // further up and left. It goes down before the fill, which covers its middle.
            const QImage& image = glow(box.size(), radius, base);
            const double margin = glowRadius * 2;
            painter.drawImage(QPointF(box.left() - margin, box.top() - margin), image);
            // The white fades over the top 60 percent of the height, but over at least 3 points: 6
            // for a 10-point note, 3 for a 4-point one.
            QLinearGradient gradient(
                QPointF(box.center().x(), box.top()),
                QPointF(box.center().x(), box.top() + std::max(0.6 * box.height(), 3.0)));
            gradient.setColorAt(0, white(0.55));
            gradient.setColorAt(1, at(base, 0.95));
            painter.fillPath(shape, gradient);
            painter.strokePath(shape, QPen(Qt::white, 1.5));
        } else {
            // When the colour shows the velocity the opacity is fixed; in the accent colour the
            // opacity shows it instead, about 0.75 at 64 and 1 at 127.
            painter.fillPath(shape, at(base, roll_.display().colorByVelocity()
                                                 ? 0.92
                                                 : 0.5 + note.velocity * 0.5 / 127));
            painter.fillRect(
                QRectF(box.left() + 2, box.top() + 0.5, std::max(box.width() - 4, 0.0), 1),
                white(0.35));
            painter.strokePath(shape, QPen(black(0.5), 1));
        }
        // The velocity bar lies within a 2-point inset: a note 44 points wide at velocity 64 gets
        // 40 * 64 / 127, about 20 points. Notes too small for it go without.
        if (box.width() >= 8 && box.height() >= 6)
            painter.fillRect(QRectF(box.left() + 2, box.bottom() - 2.5,
                                    (box.width() - 4) * note.velocity / 127, 1.2),
                             black(0.45));
        const QString label = RollDrawing::noteLabel(note, r, roll_.display().noteLabels());
        if (!label.isEmpty()) {
            QFont font = labelFont;
            // The text shrinks with the note: a box 9 points high gets size 6, and one of 13 or
            // more gets the full 10.
            font.setPointSizeF(std::min(box.height() - 3, 10.0));
            painter.setFont(font);
            painter.setPen(black(0.62));
            painter.drawText(QRectF(box.left() + 4, box.top(), box.width() - 4, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            painter.setPen(Qt::NoPen);
        }
    }
    painter.restore();
    return drawn;
}

// For painting on screen v has to be the whole view and not a part of it, because the handles'
// grips are centred on its height. So paintEvent calls this once, after the parts.
void RollCanvas::drawOverlays(QPainter& painter, const RollRect& v, const QColor& accent) {
    const double qw = roll_.zoom().quarterWidth();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    const double cursor = roll_.host().cursor().value() * qw;
    if (v.x <= cursor && cursor <= v.right())
        painter.fillRect(QRectF(cursor - 0.5, v.y, 1, v.height), white(0.32));

    if (const auto span = roll_.gesture().timeHandleSpan()) {
        for (const double edge : {span->lower, span->upper}) {
            const double x = edge * qw;
            painter.fillRect(QRectF(x - 1, v.y, 2, v.height), at(accent, 0.75));
            painter.fillPath(rounded(QRectF(x - 4, v.y + v.height / 2 - 18, 8, 36), 3), accent);
        }
    }
    if (const auto& marquee = roll_.gesture().marquee()) {
        const QPainterPath shape = rounded(qrect(*marquee), 2);
        painter.fillPath(shape, at(accent, 0.12));
        painter.strokePath(shape, QPen(at(accent, 0.85), 1));
    }
    if (const auto& zoomBox = roll_.gesture().zoomBox()) {
        QPen pen(white(0.8), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(qrect(*zoomBox));
    }
    painter.restore();
}

std::vector<QRect> RollCanvas::overlayAreas() const {
    const RollRect v = roll_.zoom().viewport();
    const double qw = roll_.zoom().quarterWidth();
    // The extra point on each side leaves room for the soft edges of antialiased drawing: a cursor
    // at 100 gets 98.5 to 101.5, widened to whole points as 98 to 102.
    const auto column = [&v](double x, double halfWidth) {
        return covering(RollRect{x - halfWidth - 1, v.y - 1, 2 * halfWidth + 2, v.height + 2});
    };
    std::vector<QRect> areas{column(roll_.host().cursor().value() * qw, 0.5)};
    // The 4 is half the width of a handle's grip, which is wider than its line.
    if (const auto span = roll_.gesture().timeHandleSpan())
        for (const double edge : {span->lower, span->upper})
            areas.push_back(column(edge * qw, 4));
    // The outlines are centred on the boxes' edges, so half their width lies outside and the boxes
    // are grown to take it in.
    for (const auto& box : {roll_.gesture().marquee(), roll_.gesture().zoomBox()})
        if (box) areas.push_back(covering(grown(*box, 2)));
    return areas;
}

void RollCanvas::overlaysChanged() {
    std::vector<QRect> now = overlayAreas();
    if (now == overlays_) return;
    const RollRect v = roll_.zoom().viewport();
    for (const auto* areas : {&overlays_, &now})
        for (const QRect& area : *areas)
            update(QRectF(area).translated(-v.x, -v.y).toAlignedRect());
    overlays_ = std::move(now);
}

// Finds where the notes, their flags, the ghosts or the hovered row differ from the kept copies,
// and asks for a repaint there. A changed note adds its kept place and its present one, both
// measured with the present metrics, since the old drawing has to go as well as the new one
// appear.
void RollCanvas::layersChanged() {
    const auto& preview = roll_.gesture().preview();
    const std::vector<PartNote>& notes = preview ? preview->notes : roll_.host().notes();
    std::vector<char> selected = selectedFlags(notes);
    const std::vector<PartNote>& ghosts = roll_.gesture().ghosts();
    const std::optional<int> hovered = hoveredPitch();
    const RollMetrics m = roll_.zoom().metrics();

    std::vector<QRect> changed;
    const auto changedNote = [&](const PartNote& note) {
        // Notes stop being collected at 401 places, one over the limit, which is enough for
        // invalidate to choose the whole canvas.
        if (changed.size() <= mostAreas)
            changed.push_back(covering(grown(m.noteRect(note), reach)));
    };
    const auto same = [&](std::size_t was, std::size_t is) {
        return notes_[was] == notes[is] && selected_[was] == selected[is];
    };
    if (notes_.size() == notes.size()) {
        // Lists of equal length are compared index by index, so a reordering marks each index
        // whose note or flag differs.
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (!same(i, i)) {
                changedNote(notes_[i]);
                changedNote(notes[i]);
            }
    } else {
        // Notes added or removed: what lies between the common start and the common end.
        const std::size_t shorter = std::min(notes_.size(), notes.size());
        // One note inserted at index 2 of a list of 5 gives first 2 and last 3: no old note is
        // marked, and of the new ones just the one at 2.
        std::size_t first = 0;
        while (first < shorter && same(first, first))
            ++first;
        std::size_t last = 0;
        // The common end may not reach back into the common start. When one of two identical notes
        // goes, first is 1 and last stays 0, so the removed note is marked; without the bound both
        // counts would claim the same note and nothing would be marked.
        while (last < shorter - first && same(notes_.size() - 1 - last, notes.size() - 1 - last))
            ++last;
        for (std::size_t i = first; i < notes_.size() - last; ++i)
            changedNote(notes_[i]);
        for (std::size_t i = first; i < notes.size() - last; ++i)
            changedNote(notes[i]);
    }
    // Ghosts are not paired up: a change to one marks all of them, old and new.
    if (ghosts != ghosts_) {
        for (const PartNote& ghost : ghosts_)
            changedNote(ghost);
        for (const PartNote& ghost : ghosts)
            changedNote(ghost);
    }
    if (hovered != hovered_) {
        const RollRect v = roll_.zoom().viewport();
        // A row is painted across the whole view, even where that runs past the content, so the
        // area spans both.
        const double left = std::min(0.0, v.x);
        const double right = std::max(m.contentSize().width, v.right());
        for (const auto pitch : {hovered_, hovered})
            if (pitch)
                changed.push_back(covering(
                    RollRect{left - 2, m.y(*pitch) - 2, right - left + 4, m.rowHeight + 4}));
    }
    if (changed.empty()) return;
    // A change of selection or hover alone leaves the kept lists as they are, which spares copying
    // a long part's notes.
    if (notes_ != notes) notes_ = notes;
    selected_ = std::move(selected);
    if (ghosts_ != ghosts) ghosts_ = ghosts;
    hovered_ = hovered;
    invalidate(changed);
}

void RollCanvas::invalidate(const std::vector<QRect>& areas) {
    // A change this wide is painted again whole.
    if (areas.size() > mostAreas) {
        update();
        return;
    }
    // The areas come in content points and go to Qt in widget points, cut to the view so that
    // those out of sight are dropped. A fractional scroll is rounded outward: with v.x at 10.5, an
    // area from 100 to 110 becomes 89.5 to 99.5 and then 89 to 100.
    const RollRect v = roll_.zoom().viewport();
    const QRect view = covering(v);
    for (const QRect& area : areas)
        if (const QRect shown = area & view; !shown.isEmpty())
            update(QRectF(shown).translated(-v.x, -v.y).toAlignedRect());
}

void RollCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const RollRect v = roll_.zoom().viewport();
    const QColor accent = PageAccent::of(this);
    const auto& preview = roll_.gesture().preview();
    const std::vector<PartNote>& notes = preview ? preview->notes : roll_.host().notes();
    const std::vector<char> selected = selectedFlags(notes);
    const Layers layers{notes, selected, roll_.gesture().ghosts(), hoveredPitch()};
    // Only the parts asked for, each with the notes that reach into it; many parts are
    // painted as the one around them.
    const QRegion& asked = event->region();
    std::vector<QRect> parts(asked.begin(), asked.end());
    // The box around them may take in more than was asked, but it saves going through the notes
    // once for each of many parts.
    if (parts.size() > 8) parts = {asked.boundingRect()};
    painter.translate(-v.x, -v.y);
    for (const QRect& part : parts) {
        const RollRect area{part.x() + v.x, part.y() + v.y, double(part.width()),
                            double(part.height())};
        painter.save();
        // drawLayers runs past its area, and many of its fills are translucent: without the clip
        // they would be laid on twice where they reach into a neighbouring part.
        painter.setClipRect(qrect(area), Qt::IntersectClip);
        // drawLayers fills the background only over the content, and the area may lie beyond it;
        // this opaque fill covers what an earlier paint left there.
        fillInBands(painter, qrect(area), underneath());
        // A note that reaches into two parts is counted in both.
        drawn_.notes += drawLayers(painter, area, accent, layers);
        drawn_.area += area.width * area.height;
        painter.restore();
    }
    drawOverlays(painter, v, accent);
}

// Gives the blurred shape of a selected note, kept by size, radius and colour; sizes that round up
// to the same whole points share one image. The reference points into the cache, which a later
// call may clear, so it has to be used before the next call.
const QImage& RollCanvas::glow(QSizeF size, double radius, const QColor& color) {
    const int w = static_cast<int>(std::ceil(size.width()));
    const int h = static_cast<int>(std::ceil(size.height()));
    const QString key = QStringLiteral("%1x%2 %3 %4").arg(w).arg(h).arg(radius).arg(color.rgba());
    auto found = glows_.find(key);
    if (found != glows_.end()) return *found;
    // A drag shows a few sizes at a time; a zoom would pile up unused ones. A view of
    // hundreds of selected notes of as many lengths keeps them all.
    if (glowBytes_ > 24 * 1024 * 1024) {
        glows_.clear();
        glowBytes_ = 0;
    }
    const int margin = static_cast<int>(glowRadius) * 2;
    QImage image(w + 2 * margin, h + 2 * margin, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(rounded(QRectF(margin, margin, size.width(), size.height()), radius),
                   at(color, 0.85));
    }
    blur(image, static_cast<int>(glowRadius));
    glowBytes_ += image.sizeInBytes();
    return *glows_.insert(key, image);
}

}  // namespace cadrillo
