#include "app/shell/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cadrillo::SymbolIcons {

namespace {

void warningTriangle(QPainter& p, double s, const QColor& color) {
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.08);
    triangle.lineTo(s * 0.95, s * 0.9);
    triangle.lineTo(s * 0.05, s * 0.9);
    triangle.closeSubpath();
    QPen pen(color, std::max(1.0, s * 0.09));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(triangle);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.75), s * 0.055, s * 0.055);
}

void checkmark(QPainter& p, double s, const QColor& color) {
    QPen pen(color, std::max(1.0, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath tick;
    tick.moveTo(s * 0.18, s * 0.52);
    tick.lineTo(s * 0.42, s * 0.76);
    tick.lineTo(s * 0.84, s * 0.26);
    p.drawPath(tick);
}

void arrowDownCircle(QPainter& p, double s, const QColor& color) {
    QPen pen(color, std::max(1.0, s * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.7));
    QPainterPath head;
    head.moveTo(s * 0.32, s * 0.53);
    head.lineTo(s * 0.5, s * 0.71);
    head.lineTo(s * 0.68, s * 0.53);
    p.drawPath(head);
}

void plus(QPainter& p, double s, const QColor& color) {
    p.setPen(QPen(color, std::max(1.0, s * 0.14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.88));
    p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.88, s * 0.5));
}

QPen strokePen(double s, const QColor& color, double width = 0.09) {
    return QPen(color, std::max(1.0, s * width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void ellipsis(QPainter& p, double s, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (double x : {0.2, 0.5, 0.8})
        p.drawEllipse(QPointF(s * x, s * 0.5), s * 0.09, s * 0.09);
}

void pause(QPainter& p, double s, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.15, s * 0.18, s * 0.7), s * 0.04, s * 0.04);
    p.drawRoundedRect(QRectF(s * 0.6, s * 0.15, s * 0.18, s * 0.7), s * 0.04, s * 0.04);
}

void printer(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.22));
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.32, s * 0.84, s * 0.36), s * 0.06, s * 0.06);
    p.setBrush(color);
    p.drawRect(QRectF(s * 0.28, s * 0.56, s * 0.44, s * 0.34));
}

void documentText(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88), s * 0.06, s * 0.06);
    for (double y : {0.3, 0.48, 0.66})
        p.drawLine(QPointF(s * 0.32, s * y), QPointF(s * 0.68, s * y));
}

void microphone(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.09));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.06, s * 0.28, s * 0.5), s * 0.14, s * 0.14);
    p.setBrush(Qt::NoBrush);
    QPainterPath cup;
    cup.moveTo(s * 0.22, s * 0.42);
    cup.cubicTo(s * 0.22, s * 0.82, s * 0.78, s * 0.82, s * 0.78, s * 0.42);
    p.drawPath(cup);
    p.drawLine(QPointF(s * 0.5, s * 0.72), QPointF(s * 0.5, s * 0.92));
}

void playCircle(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    QPainterPath triangle;
    triangle.moveTo(s * 0.4, s * 0.3);
    triangle.lineTo(s * 0.72, s * 0.5);
    triangle.lineTo(s * 0.4, s * 0.7);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(triangle);
}

}  // namespace

QPixmap symbol(std::string_view name, double size, const QColor& color, double devicePixelRatio) {
    using Draw = void (*)(QPainter&, double, const QColor&);
    Draw draw = nullptr;
    if (name == "exclamationmark.triangle")
        draw = warningTriangle;
    else if (name == "checkmark")
        draw = checkmark;
    else if (name == "arrow.down.circle")
        draw = arrowDownCircle;
    else if (name == "plus")
        draw = plus;
    else if (name == "ellipsis")
        draw = ellipsis;
    else if (name == "pause")
        draw = pause;
    else if (name == "printer")
        draw = printer;
    else if (name == "doc.richtext")
        draw = documentText;
    else if (name == "music.mic")
        draw = microphone;
    else if (name == "play.circle")
        draw = playCircle;
    if (!draw) return {};
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size, color);
    return pixmap;
}

}  // namespace cadrillo::SymbolIcons
