#include "app/songtools/views/ChordDiagram.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/songtools/ChordDiagramLayout.h"

namespace cadrillo {

namespace {

constexpr double spacing = 4;
constexpr double nameFull = 14;
constexpr double captionFull = 10;

// The largest size from `full` down to `full` × `least` at which the text fits.
double fittedSize(const QString& text, Font::Weight weight, double full, double least,
                  double room) {
    for (double size = full; size > full * least; size -= 0.5)
        if (QFontMetricsF(Font::text(size, weight)).horizontalAdvance(text) <= room) return size;
    return full * least;
}

void drawAnchored(QPainter& painter, const QString& text, QPointF anchor, Qt::Alignment align) {
    const QRectF box = align & Qt::AlignRight ? QRectF(anchor.x() - 100, anchor.y() - 50, 100, 100)
                                              : QRectF(anchor.x() - 50, anchor.y() - 50, 100, 100);
    painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter), text);
}

}  // namespace

ChordDiagram::ChordDiagram(QString name, ChordShape shape, int capo, std::optional<QString> caption,
                           double width, QWidget* parent)
    : QWidget(parent),
      name_(std::move(name)),
      shape_(std::move(shape)),
      capo_(capo),
      caption_(std::move(caption)),
      width_(width) {
    setAccessibleName(QString::fromStdString(ChordDiagramLayout::accessibilityLabel(
        name_.toStdString(), shape_, capo_,
        caption_ ? std::optional(caption_->toStdString()) : std::nullopt)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::followTone(this);
}

double ChordDiagram::nameSize() const {
    return fittedSize(name_, Font::bold, nameFull, 0.6, width_);
}

double ChordDiagram::nameHeight() const {
    // Whole points, so the grid stands on the pixel grid.
    return std::ceil(QFontMetricsF(Font::text(nameFull, Font::bold)).height());
}

double ChordDiagram::captionHeight() const {
    return caption_ ? spacing + QFontMetricsF(Font::text(captionFull)).height() : 0;
}

QSize ChordDiagram::sizeHint() const {
    const QSizeF grid = ChordDiagramLayout::canvas(width_);
    return {static_cast<int>(std::ceil(width_)),
            static_cast<int>(std::ceil(nameHeight() + spacing + grid.height() + captionHeight()))};
}

void ChordDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Color::ink();
    const QColor muted = Color::mutedInk();
    const QColor accent = PageAccent::of(this);
    const double left = (width() - width_) / 2;

    painter.setPen(ink);
    painter.setFont(Font::text(nameSize(), Font::bold));
    painter.drawText(QRectF(left, 0, width_, nameHeight()), Qt::AlignCenter, name_);

    const double gridTop = nameHeight() + spacing;
    const QSizeF canvas = ChordDiagramLayout::canvas(width_);
    const ChordDiagramLayout layout = ChordDiagramLayout::make(shape_, capo_, canvas);
    painter.save();
    painter.translate(left, gridTop);
    for (const auto* strokes : {&layout.frets, &layout.strings})
        for (const ChordDiagramLayout::Stroke& stroke : *strokes) {
            painter.setPen(QPen(stroke.ink == ChordDiagramLayout::Ink::ink ? ink : muted,
                                stroke.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(stroke.line);
        }
    if (layout.capoBar) {
        QPainterPath bar;
        bar.addRoundedRect(*layout.capoBar, 3, 3);
        painter.fillPath(bar, accent);
    }
    if (layout.capoNumber) {
        painter.setPen(accent);
        painter.setFont(Font::text(9, Font::bold));
        drawAnchored(painter, QString::number(layout.capoNumber->value), layout.capoNumber->anchor,
                     Qt::AlignRight);
    }
    if (layout.firstFretNumber) {
        painter.setPen(ink);
        painter.setFont(Font::text(Font::caption, Font::bold));
        drawAnchored(painter, QString::number(layout.firstFretNumber->value),
                     layout.firstFretNumber->anchor, Qt::AlignRight);
    }
    painter.setFont(Font::text(Font::footnote));
    for (const ChordDiagramLayout::Mark& mark : layout.marks) {
        switch (mark.kind) {
            case ChordDiagramLayout::MarkKind::muted:
                painter.setPen(muted);
                drawAnchored(painter, QStringLiteral("x"), mark.centre, Qt::AlignHCenter);
                break;
            case ChordDiagramLayout::MarkKind::open:
                painter.setPen(ink);
                drawAnchored(painter, QStringLiteral("o"), mark.centre, Qt::AlignHCenter);
                break;
            case ChordDiagramLayout::MarkKind::dot:
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawEllipse(mark.centre, mark.diameter / 2, mark.diameter / 2);
                break;
        }
    }
    painter.restore();

    if (caption_) {
        const double size = fittedSize(*caption_, Font::Weight::regular, captionFull, 0.7, width_);
        painter.setPen(muted);
        painter.setFont(Font::text(size));
        painter.drawText(
            QRectF(left, gridTop + canvas.height() + spacing, width_, captionHeight() - spacing),
            Qt::AlignCenter, *caption_);
    }
}

}  // namespace cadrillo
