#include "app/songtools/views/FretboardView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/PageAccent.h"
#include "app/songtools/FretboardLayout.h"

namespace cadrillo {

FretboardView::FretboardView(ChordBuilder builder, double cellWidth, double rowHeight,
                             std::set<int> markerFrets, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      cellWidth_(cellWidth),
      rowHeight_(rowHeight),
      markerFrets_(std::move(markerFrets)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::followTone(this);
}

void FretboardView::setBuilder(ChordBuilder builder) {
    const bool resized = builder.frets.size() != builder_.frets.size();
    builder_ = std::move(builder);
    if (resized) updateGeometry();
    update();
}

FretboardLayout FretboardView::layout() const {
    return FretboardLayout::make(builder_, cellWidth_, rowHeight_, markerFrets_);
}

QSize FretboardView::sizeHint() const {
    const QSizeF size = layout().size;
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

bool FretboardView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto click = layout().clickAt(help->pos());
        if (click && click->kind == FretboardLayout::Click::Kind::mark)
            QToolTip::showText(help->globalPos(), FretboardLayout::markHelp(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void FretboardView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->position();
}

void FretboardView::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the click counts where it was pressed and released on the same target.
    const FretboardLayout current = layout();
    const auto click = current.clickAt(event->position());
    if (event->button() != Qt::LeftButton || !click || current.clickAt(pressed_) != click) return;
    builder_ = FretboardLayout::clicked(builder_, *click);
    update();
    emit builderChanged(builder_);
}

void FretboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FretboardLayout layout = this->layout();
    const QColor ink = Color::ink();
    const QColor muted = Color::mutedInk();
    const QColor accent = PageAccent::of(this);

    QPainterPath ground;
    ground.addRoundedRect(QRectF(QPointF(0, 0), layout.size), 8, 8);
    painter.fillPath(ground, Color::surface());

    QColor stringInk = muted;
    stringInk.setAlphaF(0.7f);
    QColor wireInk = muted;
    wireInk.setAlphaF(0.35f);
    const QFont nameFont = bundledFont("CourierPrime-Regular", 12);
    const QFont markFont = bundledFont("CourierPrime-Bold", 15);
    for (const FretboardLayout::Row& row : layout.rows) {
        painter.setFont(nameFont);
        painter.setPen(muted);
        painter.drawText(row.nameBox, Qt::AlignRight | Qt::AlignVCenter, row.name);
        if (row.mark != FretboardLayout::Mark::none) {
            const bool open = row.mark == FretboardLayout::Mark::open;
            painter.setFont(markFont);
            painter.setPen(open ? accent : muted);
            painter.drawText(row.markBox, Qt::AlignCenter,
                             open ? QStringLiteral("o") : QStringLiteral("x"));
        }
        painter.fillRect(row.nut, layout.capoBar ? accent : ink);
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const QRectF& cell = row.cells[i];
            painter.fillRect(QRectF(cell.left(), cell.center().y() - 0.5, cell.width(), 1),
                             stringInk);
            painter.fillRect(QRectF(cell.right() - 1, cell.top(), 1, cell.height()), wireInk);
            if (row.dotFret == static_cast<int>(i) + 1) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawEllipse(cell.center(), FretboardLayout::dotSide / 2,
                                    FretboardLayout::dotSide / 2);
            }
        }
    }
    if (layout.capoLabel) {
        painter.setFont(bundledFont("CourierPrime-Bold", 10));
        painter.setPen(accent);
        painter.drawText(layout.capoLabel->box, Qt::AlignCenter | Qt::TextSingleLine,
                         layout.capoLabel->text);
    }
    painter.setFont(bundledFont("CourierPrime-Regular", 11));
    painter.setPen(muted);
    for (const FretboardLayout::FooterLabel& number : layout.fretNumbers)
        painter.drawText(number.box, Qt::AlignCenter, number.text);
}

}  // namespace cadrillo
