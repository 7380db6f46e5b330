#include "app/roll/views/RollCanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/roll/RollController.h"
#include "app/roll/views/RollDrawing.h"
#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/PageAccent.h"
#include "core/editing/NoteVelocity.h"

namespace cadrillo {

namespace {

constexpr double glowRadius = 5;

QColor grey(double white, double opacity = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(opacity));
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
bool meets(const RollRect& a, const RollRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}
QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Three box blurs come close to a Gaussian of the radius.
void blur(QImage& image, int radius) {
    const int w = image.width();
    const int h = image.height();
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
                for (int j = 0; j < length; ++j)
                    line[static_cast<std::size_t>(j)] = pixel(j);
                for (int j = 0; j < length; ++j) {
                    int sum[4] = {};
                    int n = 0;
                    for (int d = -box; d <= box; ++d) {
                        const int k = j + d;
                        if (k < 0 || k >= length) continue;
                        const QRgb c = line[static_cast<std::size_t>(k)];
                        sum[0] += qRed(c);
                        sum[1] += qGreen(c);
                        sum[2] += qBlue(c);
                        sum[3] += qAlpha(c);
                        ++n;
                    }
                    pixel(j) = qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
                }
            }
        }
    }
}

}  // namespace

RollCanvas::RollCanvas(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    for (auto signal : {&RollController::zoomChanged, &RollController::scrollChanged,
                        &RollController::gridChanged, &RollController::displayChanged,
                        &RollController::gestureChanged, &RollController::pointerChanged})
        connect(&roll_, signal, this, qOverload<>(&QWidget::update));
    RollHost& host = roll_.host();
    for (auto signal : {&RollHost::notesChanged, &RollHost::selectionChanged,
                        &RollHost::cursorChanged, &RollHost::materialChanged})
        connect(&host, signal, this, qOverload<>(&QWidget::update));
}

void RollCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, roll_.zoom().viewport(), PageAccent::of(this));
}

const QImage& RollCanvas::glow(QSizeF size, double radius, const QColor& color) {
    const int w = static_cast<int>(std::ceil(size.width()));
    const int h = static_cast<int>(std::ceil(size.height()));
    const QString key = QStringLiteral("%1x%2 %3 %4").arg(w).arg(h).arg(radius).arg(color.rgba());
    auto found = glows_.find(key);
    if (found != glows_.end()) return *found;
    // A drag shows a few sizes at a time; a zoom would pile up unused ones.
    if (glows_.size() > 256) glows_.clear();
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
    return *glows_.insert(key, image);
}

void RollCanvas::paint(QPainter& painter, const RollRect& v, const QColor& accent) {
    const RollMetrics m = roll_.zoom().metrics();
    const RollHost& host = roll_.host();
    const auto& preview = roll_.gesture().preview();
    const std::vector<PartNote>& notes = preview ? preview->notes : host.notes();
    const NoteSelection selection = preview ? preview->selection : host.selection();
    const double qw = m.quarterWidth;

    painter.save();
    painter.translate(-v.x, -v.y);
    painter.setPen(Qt::NoPen);
    const RollSize content = m.contentSize();
    painter.fillRect(QRectF(0, 0, content.width, content.height).intersected(qrect(v)),
                     grey(0.085));

    // Rows.
    std::optional<Scale> scale;
    if (roll_.display().showKeyRows())
        scale = roll_.snap().chosenScale() ? roll_.snap().chosenScale() : roll_.snap().songKey();
    std::optional<int> hovered;
    if (roll_.gesture().hover()) hovered = m.pitch(roll_.gesture().hover()->y);
    for (const int pitch : RollDrawing::visiblePitches(m, v.y, v.bottom())) {
        const QRectF row(v.x, m.y(pitch), v.width, m.rowHeight);
        const int pitchClass = pitch % 12;
        if (pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 ||
            pitchClass == 10)
            painter.fillRect(row, black(0.32));
        if (scale && scale->contains(pitch))
            painter.fillRect(row,
                             at(accent, (pitch - scale->root.value()) % 12 == 0 ? 0.075 : 0.035));
        if (pitchClass == 0)
            painter.fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1), white(0.09));
        else if (pitchClass == 5)
            painter.fillRect(QRectF(row.left(), row.bottom() - 0.5, row.width(), 0.5), white(0.04));
        if (hovered == pitch) painter.fillRect(row, white(0.035));
    }

    if (const auto& cycle = roll_.snap().cycle())
        painter.fillRect(
            QRectF(cycle->lower * qw, v.y, (cycle->upper - cycle->lower) * qw, v.height),
            at(accent, 0.06));

    using Kind = RollDrawing::GridLine::Kind;
    for (const auto& line : RollDrawing::gridLines(m, v.x, v.right(), roll_.snap().step())) {
        const double width = line.kind == Kind::bar ? 1.2 : line.kind == Kind::beat ? 1 : 0.6;
        const double opacity = line.kind == Kind::bar    ? 0.28
                               : line.kind == Kind::beat ? 0.13
                                                         : 0.06;
        painter.fillRect(QRectF(line.quarter * qw - width / 2, v.y, width, v.height),
                         white(opacity));
    }

    const double end = m.lengthQuarters * qw;
    if (v.right() > end) painter.fillRect(QRectF(end, v.y, v.right() - end, v.height), black(0.45));

    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashed(at(accent, 0.35), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({3, 2});
    for (const PartNote& ghost : roll_.gesture().ghosts()) {
        const RollRect r = m.noteRect(ghost);
        if (!meets(r, v)) continue;
        const QPainterPath shape = rounded(qrect(r), 3);
        painter.fillPath(shape, at(accent, 0.12));
        painter.strokePath(shape, dashed);
    }

    const QFont labelFont = bundledFont("CourierPrime-Bold", 10);
    // A note's rectangle is at least 3 points wide: the time test before it keeps a long
    // part's notes out of view cheap to pass over.
    const double firstQuarter = (v.x - 3) / qw;
    const double lastQuarter = v.right() / qw;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PartNote& note = notes[i];
        const double start = note.start.value();
        if (start > lastQuarter || start + note.length.value() < firstQuarter) continue;
        const RollRect r = m.noteRect(note);
        if (!meets(r, v)) continue;
        const QRectF box = qrect(r);
        const double radius = std::min(box.height() / 3, 3.0);
        const QPainterPath shape = rounded(box, radius);
        const bool selected = selection.contains(static_cast<std::int64_t>(i));
        if (note.muted) {
            painter.fillPath(shape, grey(0.42, 0.38));
            painter.strokePath(shape, QPen(grey(0.6, selected ? 0.9 : 0.35), selected ? 1.5 : 0.8));
            continue;
        }
        const QColor base = roll_.display().colorByVelocity()
                                ? Color::fromRGB(NoteVelocity::color(note.velocity))
                                : accent;
        if (selected) {
            const QImage& image = glow(box.size(), radius, base);
            const double margin = glowRadius * 2;
            painter.drawImage(QPointF(box.left() - margin, box.top() - margin), image);
            QLinearGradient gradient(
                QPointF(box.center().x(), box.top()),
                QPointF(box.center().x(), box.top() + std::max(0.6 * box.height(), 3.0)));
            gradient.setColorAt(0, white(0.55));
            gradient.setColorAt(1, at(base, 0.95));
            painter.fillPath(shape, gradient);
            painter.strokePath(shape, QPen(Qt::white, 1.5));
        } else {
            painter.fillPath(shape, at(base, roll_.display().colorByVelocity()
                                                 ? 0.92
                                                 : 0.5 + note.velocity * 0.5 / 127));
            painter.fillRect(
                QRectF(box.left() + 2, box.top() + 0.5, std::max(box.width() - 4, 0.0), 1),
                white(0.35));
            painter.strokePath(shape, QPen(black(0.5), 1));
        }
        if (box.width() >= 8 && box.height() >= 6)
            painter.fillRect(QRectF(box.left() + 2, box.bottom() - 2.5,
                                    (box.width() - 4) * note.velocity / 127, 1.2),
                             black(0.45));
        const QString label = RollDrawing::noteLabel(note, r, roll_.display().noteLabels());
        if (!label.isEmpty()) {
            QFont font = labelFont;
            font.setPointSizeF(std::min(box.height() - 3, 10.0));
            painter.setFont(font);
            painter.setPen(black(0.62));
            painter.drawText(QRectF(box.left() + 4, box.top(), box.width() - 4, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            painter.setPen(Qt::NoPen);
        }
    }

    const double cursor = host.cursor().value() * qw;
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

}  // namespace cadrillo
