/*
 * Draws a disc with a "1" on it and turns mouse input into a drag: a left press records the start,
 * moves past dragThreshold report through onDrag, and the release calls onDrop. The widget doesn't
 * move itself; its owner does that from the callbacks.
 */
#include "app/analysis/views/BarOneMarker.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

BarOneMarker::BarOneMarker(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setToolTip(QString::fromUtf8(toolTipText));
    setAccessibleName(QStringLiteral("Bar 1 marker"));
    setCursor(Qt::OpenHandCursor);
    Color::followTone(this);
}

void BarOneMarker::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

void BarOneMarker::setRinged(bool ringed) {
    if (ringed == ringed_) return;
    ringed_ = ringed;
    update();
}

void BarOneMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1.5, 1.5, side - 3, side - 3);
    p.setPen(Qt::NoPen);
    p.setBrush(accent_);
    p.drawEllipse(disc);
    if (ringed_) {
        // The 1.5-point pen, centred 0.75 in from the edge, covers 0 to 1.5. That is just the
        // margin the disc leaves, so the ring surrounds the disc without overlapping it.
        p.setPen(QPen(Color::inkTone(0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(0.75, 0.75, side - 1.5, side - 1.5));
    }
    p.setPen(Color::ground());
    p.setFont(Font::text(Font::label, Font::bold));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("1"));
}

void BarOneMarker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->globalPosition();
    dragging_ = false;
}

void BarOneMarker::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    // Global coordinates, since the marker may be moved under the mouse during the drag and local
    // ones would shift with it.
    const QPointF moved = event->globalPosition() - *pressedAt_;
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < dragThreshold) return;
    dragging_ = true;
    if (onDrag) onDrag(moved.x());
}

void BarOneMarker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // Both fields are cleared before onDrop runs, so the callback finds the drag over.
    const bool dragged = dragging_;
    pressedAt_.reset();
    dragging_ = false;
    if (dragged && onDrop) onDrop();
}

}  // namespace cadrillo
