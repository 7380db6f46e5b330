/*
 * Paints small named icons as pixmaps at run time. symbol() picks one of four drawing functions by
 * exact name, prepares a transparent pixmap for the screen's pixel ratio and passes the function a
 * painter on it. The drawing functions place their points as fractions of the side length s,
 * measured from the top left, so one set of numbers serves every size. They keep no state, and
 * each sets the pen it needs itself.
 */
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
    // The stroke scales with the icon but is never thinner than 1: s = 20 gives 1.8, while s = 10
    // would give 0.9 and is raised to 1.
    QPen pen(color, std::max(1.0, s * 0.09));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(triangle);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.6));
    // With no pen the dot is filled only, so its radius stays s * 0.055 with no outline added.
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
    // An unknown name gives a null pixmap, which callers can tell from a drawn one with isNull().
    if (!draw) return {};
    // Rounded up so that a fractional size loses no edge: 15 at a ratio of 1.5 is 22.5, so 23
    // device pixels.
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    // Set before the painter opens, this makes the painter's units logical ones, which is why draw
    // gets size and not side.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size, color);
    return pixmap;
}

}  // namespace cadrillo::SymbolIcons
