/*
 * Turns a symbol's name, size and colour into a transparent pixmap drawn with vector shapes.
 * symbol() looks the name up in the table from drawings(), returns the cached pixmap if there is
 * one, and otherwise prepares a painter and hands it to the drawing function found. The drawings
 * place their shapes at fractions of the size s, with y growing downwards, so one function serves
 * all sizes. The painter's brush and pen are the state they share: helpers such as line() and
 * fill() rely on the colour in the brush, so the order in which a drawing calls them matters.
 */
#include "app/kit/SymbolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace cadrillo::SymbolIcons {

namespace {

// Shared by the outlined and the filled warning, so both have the same silhouette and the same
// room for the exclamation mark.
QPainterPath warningTrianglePath(double s) {
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.08);
    triangle.lineTo(s * 0.95, s * 0.9);
    triangle.lineTo(s * 0.05, s * 0.9);
    triangle.closeSubpath();
    return triangle;
}

void warningTriangle(QPainter& p, double s, const QColor& color) {
    const QPainterPath triangle = warningTrianglePath(s);
    // The width is a fraction of the size but at least 1 unit: 0.09 of 24 gives 2.16, while 0.09
    // of 10 would be 0.9 and becomes 1. The pens below follow the same rule, which keeps small
    // symbols from fading.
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
    p.setBrush(Qt::NoBrush);
    QPen pen(color, std::max(1.0, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath tick;
    tick.moveTo(s * 0.18, s * 0.52);
    tick.lineTo(s * 0.42, s * 0.76);
    tick.lineTo(s * 0.84, s * 0.26);
    p.drawPath(tick);
}

void arrowDownCircle(QPainter& p, double s, const QColor& color) {
    p.setBrush(Qt::NoBrush);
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

// Builds a pen from an explicit colour and leaves the painter alone, unlike line(), so it works
// whatever the brush holds at that moment.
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
    // The sheet coming out is filled and drawn last, so it covers the middle of the body's lower
    // edge at 0.68.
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
    // At its middle the curve is lowest, at 0.25 times 0.42 plus 0.75 times 0.82, or 0.72, and the
    // stand below starts at that height. A change to the control points has to move the stand too.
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

// Sets up a stroked drawing: takes the colour from the current brush, makes a round-ended pen of
// it and then clears the brush so that shapes stay hollow. The colour is gone from the brush
// afterwards. A second call without setting the brush again would pick up black, the colour of an
// empty brush, and a later fill would draw nothing. Returns the pen for callers that want to vary
// it.
QPen line(QPainter& p, double s, double width = 0.08) {
    QPen pen(p.brush().color(), std::max(1.0, s * width), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    return pen;
}

// Drops the pen and leaves the brush, so shapes are filled with whatever colour the brush holds.
// It does not undo line(), which has emptied the brush.
void fill(QPainter& p) {
    p.setPen(Qt::NoPen);
}

// The colour parameter is unnamed here because line() gets the same colour from the brush;
// symbol() supplies both. The signature still has to match Draw to fit the table.
void chevronRight(QPainter& p, double s, const QColor&) {
    line(p, s, 0.16);
    QPainterPath path;
    path.moveTo(s * 0.35, s * 0.15);
    path.lineTo(s * 0.7, s * 0.5);
    path.lineTo(s * 0.35, s * 0.85);
    p.drawPath(path);
}

void chevronLeft(QPainter& p, double s, const QColor&) {
    line(p, s, 0.16);
    QPainterPath path;
    path.moveTo(s * 0.65, s * 0.15);
    path.lineTo(s * 0.3, s * 0.5);
    path.lineTo(s * 0.65, s * 0.85);
    p.drawPath(path);
}

void tray(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath path;
    path.moveTo(s * 0.1, s * 0.55);
    path.lineTo(s * 0.2, s * 0.2);
    path.lineTo(s * 0.8, s * 0.2);
    path.lineTo(s * 0.9, s * 0.55);
    path.lineTo(s * 0.9, s * 0.85);
    path.lineTo(s * 0.1, s * 0.85);
    path.closeSubpath();
    p.drawPath(path);
    QPainterPath lip;
    lip.moveTo(s * 0.1, s * 0.55);
    lip.lineTo(s * 0.35, s * 0.55);
    // The lip dips between the two shelves: halfway along, the curve is at 0.5 times 0.55 plus 0.5
    // times 0.7, or 0.625, since a quadratic curve goes only half of the way to its control point.
    lip.quadTo(s * 0.5, s * 0.7, s * 0.65, s * 0.55);
    lip.lineTo(s * 0.9, s * 0.55);
    p.drawPath(lip);
}

// Draws a vertical arrow with the pen the caller has set; top and bottom are fractions of s, and
// `down` picks which end gets the head. For 0.08 to 0.66 pointing down, the tip is 0.66 and the
// barbs start at 0.5; for 0.06 to 0.66 pointing up, the tip is 0.06 and the barbs start at 0.22.
// Top must be the smaller for the head to point outwards.
void arrow(QPainter& p, double s, bool down, double top, double bottom) {
    p.drawLine(QPointF(s * 0.5, s * top), QPointF(s * 0.5, s * bottom));
    QPainterPath head;
    const double tip = down ? bottom : top;
    const double back = down ? tip - 0.16 : tip + 0.16;
    head.moveTo(s * 0.34, s * back);
    head.lineTo(s * 0.5, s * tip);
    head.lineTo(s * 0.66, s * back);
    p.drawPath(head);
}

void trayArrowDown(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath box;
    box.moveTo(s * 0.1, s * 0.55);
    box.lineTo(s * 0.1, s * 0.88);
    box.lineTo(s * 0.9, s * 0.88);
    box.lineTo(s * 0.9, s * 0.55);
    p.drawPath(box);
    arrow(p, s, true, 0.08, 0.66);
}

// A box open at the top with an arrow through its opening.
void boxWithArrow(QPainter& p, double s, double top, bool down) {
    line(p, s);
    QPainterPath box;
    box.moveTo(s * 0.3, s * top);
    box.lineTo(s * 0.15, s * top);
    box.lineTo(s * 0.15, s * 0.92);
    box.lineTo(s * 0.85, s * 0.92);
    box.lineTo(s * 0.85, s * top);
    box.lineTo(s * 0.7, s * top);
    p.drawPath(box);
    arrow(p, s, down, 0.06, down ? 0.7 : 0.66);
}

void squareArrowDown(QPainter& p, double s, const QColor&) {
    boxWithArrow(p, s, 0.38, true);
}

void squareArrowUp(QPainter& p, double s, const QColor&) {
    boxWithArrow(p, s, 0.42, false);
}

void trash(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawLine(QPointF(s * 0.12, s * 0.22), QPointF(s * 0.88, s * 0.22));
    p.drawLine(QPointF(s * 0.38, s * 0.1), QPointF(s * 0.62, s * 0.1));
    QPainterPath can;
    can.moveTo(s * 0.2, s * 0.22);
    can.lineTo(s * 0.26, s * 0.92);
    can.lineTo(s * 0.74, s * 0.92);
    can.lineTo(s * 0.8, s * 0.22);
    p.drawPath(can);
    p.drawLine(QPointF(s * 0.42, s * 0.38), QPointF(s * 0.42, s * 0.78));
    p.drawLine(QPointF(s * 0.58, s * 0.38), QPointF(s * 0.58, s * 0.78));
}

void folder(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath path;
    path.moveTo(s * 0.08, s * 0.85);
    path.lineTo(s * 0.08, s * 0.2);
    path.lineTo(s * 0.38, s * 0.2);
    path.lineTo(s * 0.46, s * 0.3);
    path.lineTo(s * 0.92, s * 0.3);
    path.lineTo(s * 0.92, s * 0.85);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(s * 0.08, s * 0.42), QPointF(s * 0.92, s * 0.42));
}

void squareStack(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.35, s * 0.8, s * 0.55), s * 0.08, s * 0.08);
    p.drawLine(QPointF(s * 0.18, s * 0.22), QPointF(s * 0.82, s * 0.22));
    p.drawLine(QPointF(s * 0.28, s * 0.1), QPointF(s * 0.72, s * 0.1));
}

QPainterPath cloud(double s) {
    QPainterPath path;
    path.addEllipse(QRectF(s * 0.08, s * 0.42, s * 0.36, s * 0.36));
    path.addEllipse(QRectF(s * 0.28, s * 0.22, s * 0.44, s * 0.44));
    path.addEllipse(QRectF(s * 0.56, s * 0.4, s * 0.36, s * 0.38));
    path.addRect(QRectF(s * 0.26, s * 0.6, s * 0.5, s * 0.18));
    return path.simplified();
}

void icloudSlash(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawPath(cloud(s));
    p.drawLine(QPointF(s * 0.12, s * 0.12), QPointF(s * 0.88, s * 0.92));
}

void magnifyingglass(QPainter& p, double s, const QColor&) {
    line(p, s, 0.11);
    p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.56, s * 0.56));
    // The handle starts on the rim: the lens has its centre at 0.38 and a radius of 0.28, so its
    // edge on the diagonal is at 0.38 + 0.28 times 0.707, about 0.58.
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.9, s * 0.9));
}

// The glass with a minus or plus inside it: zooming out and in.
void zoomGlass(QPainter& p, double s, bool in) {
    // The empty colour is never used, as magnifyingglass() ignores it and reads the brush. It
    // leaves its pen set, and the strokes below use it; they are centred on 0.38, the middle of
    // the lens.
    magnifyingglass(p, s, {});
    p.drawLine(QPointF(s * 0.26, s * 0.38), QPointF(s * 0.5, s * 0.38));
    if (in) p.drawLine(QPointF(s * 0.38, s * 0.26), QPointF(s * 0.38, s * 0.5));
}

void minusMagnifyingglass(QPainter& p, double s, const QColor&) {
    zoomGlass(p, s, false);
}

void plusMagnifyingglass(QPainter& p, double s, const QColor&) {
    zoomGlass(p, s, true);
}

void xmarkCircleFill(QPainter& p, double s, const QColor&) {
    const QColor color = p.brush().color();
    fill(p);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    // Clear mode erases what it touches, so the cross becomes a transparent hole that shows the
    // page behind the icon. The pen's colour no longer matters, only its shape and width. The mode
    // stays set on the painter, so the cross has to come last.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(color, std::max(1.0, s * 0.1), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
    p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
}

void arrowClockwise(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    // Qt counts these arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
    // starts at 60 degrees and turns 290, to 350, which leaves 70 degrees open at the upper right.
    // The head sits at the start, near (0.68, 0.19), so the arrow appears to run clockwise.
    p.drawArc(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), 60 * 16, 290 * 16);
    // line() has emptied the brush, so the colour is read back from the pen.
    const QColor color = p.pen().color();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath head;
    head.moveTo(s * 0.56, s * 0.04);
    head.lineTo(s * 0.84, s * 0.2);
    head.lineTo(s * 0.56, s * 0.36);
    head.closeSubpath();
    p.drawPath(head);
}

void booksVertical(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawRect(QRectF(s * 0.1, s * 0.15, s * 0.2, s * 0.75));
    p.drawRect(QRectF(s * 0.36, s * 0.15, s * 0.2, s * 0.75));
    QPainterPath leaning;
    leaning.moveTo(s * 0.62, s * 0.22);
    leaning.lineTo(s * 0.78, s * 0.16);
    leaning.lineTo(s * 0.94, s * 0.84);
    leaning.lineTo(s * 0.78, s * 0.9);
    leaning.closeSubpath();
    p.drawPath(leaning);
}

void listNumber(QPainter& p, double s, const QColor&) {
    line(p, s);
    for (const double y : {0.22, 0.5, 0.78}) {
        p.drawLine(QPointF(s * 0.38, s * y), QPointF(s * 0.92, s * y));
        // A single point shows as a round dot because the pen has round caps; its diameter is the
        // pen's width.
        p.drawPoint(QPointF(s * 0.14, s * y));
    }
}

QPainterPath speakerCone(double s) {
    QPainterPath body;
    body.moveTo(s * 0.08, s * 0.36);
    body.lineTo(s * 0.26, s * 0.36);
    body.lineTo(s * 0.5, s * 0.14);
    body.lineTo(s * 0.5, s * 0.86);
    body.lineTo(s * 0.26, s * 0.64);
    body.lineTo(s * 0.08, s * 0.64);
    body.closeSubpath();
    return body;
}

void speaker(QPainter& p, double s, const QColor&) {
    fill(p);
    p.drawPath(speakerCone(s));
}

// Draws both waves with arcs from -50 degrees through 100 degrees, that is from 50 below to 50
// above the horizontal on the right side of each ellipse. The brush must hold the colour on entry,
// because line() takes it from there; the pen is left set, and speakerWaves3() adds its third wave
// with it.
void twoWaves(QPainter& p, double s) {
    line(p, s);
    p.drawArc(QRectF(s * 0.36, s * 0.3, s * 0.36, s * 0.4), -50 * 16, 100 * 16);
    p.drawArc(QRectF(s * 0.3, s * 0.14, s * 0.62, s * 0.72), -50 * 16, 100 * 16);
}

void speakerWaves(QPainter& p, double s, const QColor&) {
    const QColor color = p.brush().color();
    speaker(p, s, color);
    p.setBrush(color);
    twoWaves(p, s);
}

void speakerWaves3(QPainter& p, double s, const QColor& color) {
    speakerWaves(p, s, color);
    p.drawArc(QRectF(s * 0.24, s * 0.0, s * 0.86, s * 1.0), -50 * 16, 100 * 16);
}

// The metronome's case, a trapezoid standing on its base, with its pendulum.
QPainterPath metronomeCase(double s) {
    QPainterPath body;
    body.moveTo(s * 0.38, s * 0.08);
    body.lineTo(s * 0.62, s * 0.08);
    body.lineTo(s * 0.86, s * 0.92);
    body.lineTo(s * 0.14, s * 0.92);
    body.closeSubpath();
    return body;
}

void metronome(QPainter& p, double s, const QColor&) {
    line(p, s, 0.08);
    p.drawPath(metronomeCase(s));
    p.drawLine(QPointF(s * 0.22, s * 0.7), QPointF(s * 0.78, s * 0.7));
    // The pendulum swings from the middle of the line at 0.7. metronomeFill() repeats these
    // coordinates for its cut-out, so the two have to change together.
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.74, s * 0.26));
}

void metronomeFill(QPainter& p, double s, const QColor& color) {
    fill(p);
    p.setBrush(color);
    p.drawPath(metronomeCase(s));
    // From here on strokes erase instead of paint, so the pendulum and the bar show as gaps in the
    // filled case. The case has to be complete before this.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(color, std::max(1.0, s * 0.08), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.74, s * 0.26));
    p.drawLine(QPointF(s * 0.26, s * 0.78), QPointF(s * 0.74, s * 0.78));
}

void playFill(QPainter& p, double s, const QColor&) {
    fill(p);
    QPainterPath triangle;
    triangle.moveTo(s * 0.24, s * 0.12);
    triangle.lineTo(s * 0.86, s * 0.5);
    triangle.lineTo(s * 0.24, s * 0.88);
    triangle.closeSubpath();
    p.drawPath(triangle);
}

void stopFill(QPainter& p, double s, const QColor&) {
    fill(p);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), s * 0.08, s * 0.08);
}

// A filled disc with a shape cut out of it.
void cutOutOfDisc(QPainter& p, double s, const QPainterPath& shape) {
    // fill() leaves the brush full and the pen empty, which serves twice: first the disc is
    // painted, then in Clear mode the same brush fills the shape and so erases it. Call this with
    // the starting brush, before anything has emptied it, or neither step leaves a mark.
    fill(p);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawPath(shape);
}

void playCircleFill(QPainter& p, double s, const QColor&) {
    QPainterPath triangle;
    triangle.moveTo(s * 0.4, s * 0.3);
    triangle.lineTo(s * 0.72, s * 0.5);
    triangle.lineTo(s * 0.4, s * 0.7);
    triangle.closeSubpath();
    cutOutOfDisc(p, s, triangle);
}

void stopCircleFill(QPainter& p, double s, const QColor&) {
    QPainterPath square;
    square.addRoundedRect(QRectF(s * 0.34, s * 0.34, s * 0.32, s * 0.32), s * 0.04, s * 0.04);
    cutOutOfDisc(p, s, square);
}

// A chevron whose arms start at height `arms` and meet at height `point`.
void chevron(QPainter& p, double s, double arms, double point) {
    line(p, s, 0.16);
    QPainterPath path;
    path.moveTo(s * 0.15, s * arms);
    path.lineTo(s * 0.5, s * point);
    path.lineTo(s * 0.85, s * arms);
    p.drawPath(path);
}

void chevronDown(QPainter& p, double s, const QColor&) {
    chevron(p, s, 0.35, 0.7);
}

void chevronUp(QPainter& p, double s, const QColor&) {
    chevron(p, s, 0.65, 0.3);
}

// Two arrows chasing each other round a circle.
void arrowTriangleCirclepath(QPainter& p, double s, const QColor& color) {
    line(p, s, 0.09);
    const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    // Two arcs of 140 degrees, from 20 to 160 and from 200 to 340, leave gaps of 40 degrees at the
    // right and left where the heads go.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath heads;
    heads.moveTo(s * 0.76, s * 0.3);
    heads.lineTo(s * 0.98, s * 0.46);
    heads.lineTo(s * 0.72, s * 0.52);
    heads.closeSubpath();
    // The second head is the first turned half a circle about the centre, so each coordinate is 1
    // minus the other's: (0.76, 0.3) becomes (0.24, 0.7).
    heads.moveTo(s * 0.24, s * 0.7);
    heads.lineTo(s * 0.02, s * 0.54);
    heads.lineTo(s * 0.28, s * 0.48);
    heads.closeSubpath();
    p.drawPath(heads);
}

void musicNote(QPainter& p, double s, const QColor&) {
    const QColor color = p.brush().color();
    fill(p);
    p.drawEllipse(QRectF(s * 0.2, s * 0.62, s * 0.3, s * 0.24));
    p.setBrush(color);
    line(p, s, 0.08);
    p.drawLine(QPointF(s * 0.48, s * 0.72), QPointF(s * 0.48, s * 0.12));
    p.drawLine(QPointF(s * 0.48, s * 0.12), QPointF(s * 0.78, s * 0.26));
}

// An arrow running back round a clock face: the history of a text.
void clockArrowCirclepath(QPainter& p, double s, const QColor&) {
    line(p, s, 0.09);
    // A negative span turns clockwise: from 200 degrees, through 310, to -110, leaving 50 degrees
    // open at the lower left. The head below points down at the arc's start, near (0.12, 0.64), so
    // the arrow reads as running anticlockwise, back in time.
    p.drawArc(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), 200 * 16, -310 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.52));
    p.drawLine(QPointF(s * 0.5, s * 0.52), QPointF(s * 0.64, s * 0.62));
    const QColor color = p.pen().color();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath head;
    head.moveTo(s * 0.0, s * 0.5);
    head.lineTo(s * 0.2, s * 0.5);
    head.lineTo(s * 0.1, s * 0.66);
    head.closeSubpath();
    p.drawPath(head);
}

// A wand with a spark: a guess.
void wandAndStars(QPainter& p, double s, const QColor&) {
    // The returned pen keeps the colour, which the brush has lost, so the sparks can use a thinner
    // copy of it.
    QPen pen = line(p, s, 0.1);
    p.drawLine(QPointF(s * 0.12, s * 0.88), QPointF(s * 0.6, s * 0.4));
    pen.setWidthF(std::max(1.0, s * 0.06));
    p.setPen(pen);
    // Each entry is a spark's centre and arm length. The first, 0.74, 0.24 and 0.14, gives a cross
    // from 0.6 to 0.88 across and from 0.1 to 0.38 down.
    for (const auto& [x, y, r] :
         {std::array<double, 3>{0.74, 0.24, 0.14}, std::array<double, 3>{0.36, 0.16, 0.08},
          std::array<double, 3>{0.84, 0.62, 0.08}}) {
        p.drawLine(QPointF(s * (x - r), s * y), QPointF(s * (x + r), s * y));
        p.drawLine(QPointF(s * x, s * (y - r)), QPointF(s * x, s * (y + r)));
    }
}

// A key: ring, shaft and two teeth.
void key(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    p.drawEllipse(QRectF(s * 0.08, s * 0.3, s * 0.36, s * 0.36));
    p.drawLine(QPointF(s * 0.44, s * 0.48), QPointF(s * 0.92, s * 0.48));
    p.drawLine(QPointF(s * 0.78, s * 0.48), QPointF(s * 0.78, s * 0.66));
    p.drawLine(QPointF(s * 0.9, s * 0.48), QPointF(s * 0.9, s * 0.62));
}

// The song player's transport, panels and mixer symbols.
void playerTriangle(QPainter& p, double left, double top, double width, double height) {
    // Takes lengths already scaled by s, unlike arrow() and chevron(), which take fractions, and
    // needs the brush and pen set by the caller. The tip is halfway down the right side.
    QPainterPath triangle;
    triangle.moveTo(left, top);
    triangle.lineTo(left + width, top + height / 2);
    triangle.lineTo(left, top + height);
    triangle.closeSubpath();
    p.drawPath(triangle);
}

void transportPause(QPainter& p, double s, const QColor& color) {
    pause(p, s, color);
}

void transportForward(QPainter& p, double s, const QColor&) {
    fill(p);
    playerTriangle(p, s * 0.06, s * 0.22, s * 0.44, s * 0.56);
    playerTriangle(p, s * 0.5, s * 0.22, s * 0.44, s * 0.56);
}

void transportBackward(QPainter& p, double s, const QColor&) {
    fill(p);
    p.save();
    // Shifting by s and then flipping x maps x to s - x, so the coordinates of transportForward()
    // can be reused: the base at 0.06 lands at 0.94 and the tip stays at 0.5. The shift is needed
    // because the flip alone would put everything left of the pixmap.
    p.translate(s, 0);
    p.scale(-1, 1);
    playerTriangle(p, s * 0.06, s * 0.22, s * 0.44, s * 0.56);
    playerTriangle(p, s * 0.5, s * 0.22, s * 0.44, s * 0.56);
    p.restore();
}

// Two barbs drawn back from the tip, with the caller's pen. Direction is 1 for right and -1 for
// left, and size is already scaled. A tip at (0.9, 0.3) of size 0.14 pointing right has its barbs
// ending at x 0.76 and at y 0.202 and 0.398.
void arrowHead(QPainter& p, QPointF tip, double size, double direction) {
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-direction * size, -size * 0.7));
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-direction * size, size * 0.7));
    p.drawPath(head);
}

void shuffle(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath crossing;
    crossing.moveTo(s * 0.08, s * 0.3);
    crossing.cubicTo(s * 0.45, s * 0.3, s * 0.5, s * 0.7, s * 0.86, s * 0.7);
    crossing.moveTo(s * 0.08, s * 0.7);
    crossing.cubicTo(s * 0.45, s * 0.7, s * 0.5, s * 0.3, s * 0.86, s * 0.3);
    p.drawPath(crossing);
    arrowHead(p, QPointF(s * 0.9, s * 0.3), s * 0.14, 1);
    arrowHead(p, QPointF(s * 0.9, s * 0.7), s * 0.14, 1);
}

// Draws the loop as two open halves, the lower one being the upper turned half a circle: (0.14,
// 0.56) becomes (0.86, 0.44). The gaps between them leave room for the arrowheads. The pen stays
// set, and repeatOne() draws its digit with it.
void repeatLoop(QPainter& p, double s) {
    line(p, s);
    QPainterPath loop;
    loop.moveTo(s * 0.14, s * 0.56);
    loop.lineTo(s * 0.14, s * 0.42);
    loop.quadTo(s * 0.14, s * 0.28, s * 0.28, s * 0.28);
    loop.lineTo(s * 0.86, s * 0.28);
    loop.moveTo(s * 0.86, s * 0.44);
    loop.lineTo(s * 0.86, s * 0.58);
    loop.quadTo(s * 0.86, s * 0.72, s * 0.72, s * 0.72);
    loop.lineTo(s * 0.14, s * 0.72);
    p.drawPath(loop);
    arrowHead(p, QPointF(s * 0.88, s * 0.28), s * 0.12, 1);
    arrowHead(p, QPointF(s * 0.12, s * 0.72), s * 0.12, -1);
}

void repeat(QPainter& p, double s, const QColor&) {
    repeatLoop(p, s);
}

void repeatOne(QPainter& p, double s, const QColor&) {
    repeatLoop(p, s);
    p.drawLine(QPointF(s * 0.5, s * 0.4), QPointF(s * 0.5, s * 0.6));
    p.drawLine(QPointF(s * 0.44, s * 0.44), QPointF(s * 0.5, s * 0.4));
}

void quoteBubble(QPainter& p, double s, const QColor& color) {
    line(p, s);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.08, s * 0.12, s * 0.84, s * 0.6), s * 0.14, s * 0.14);
    bubble.moveTo(s * 0.3, s * 0.72);
    bubble.lineTo(s * 0.22, s * 0.92);
    bubble.lineTo(s * 0.46, s * 0.72);
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Each quotation mark is a dot with a short tail below its right side; both end at x + 0.06,
    // so 0.36 gives a dot and a tail that share the edge at 0.42.
    for (const double x : {0.36, 0.58}) {
        p.drawEllipse(QPointF(s * x, s * 0.38), s * 0.06, s * 0.06);
        p.drawRect(QRectF(s * (x + 0.02), s * 0.38, s * 0.04, s * 0.14));
    }
}

void listBullet(QPainter& p, double s, const QColor&) {
    line(p, s);
    for (const double y : {0.22, 0.5, 0.78}) {
        p.drawLine(QPointF(s * 0.34, s * y), QPointF(s * 0.92, s * y));
        // A circle of radius 0.03 stroked with a pen 0.08 wide has no hole left, since the pen
        // reaches 0.04 inwards, and it shows as a dot of radius 0.07.
        p.drawEllipse(QPointF(s * 0.12, s * y), s * 0.03, s * 0.03);
    }
}

void minusSign(QPainter& p, double s, const QColor& color) {
    p.setPen(QPen(color, std::max(1.0, s * 0.14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.88, s * 0.5));
}

void speakerSlash(QPainter& p, double s, const QColor& color) {
    speaker(p, s, color);
    p.setBrush(color);
    // speaker() needs the full brush, so the cone is drawn before line() empties it. The two
    // strokes cross beside the cone, to the right of it, not over it.
    line(p, s);
    p.drawLine(QPointF(s * 0.62, s * 0.36), QPointF(s * 0.9, s * 0.64));
    p.drawLine(QPointF(s * 0.62, s * 0.64), QPointF(s * 0.9, s * 0.36));
}

// Two prongs on a stem.
void tuningFork(QPainter& p, double s, const QColor& color) {
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(s, color, 0.1));
    QPainterPath prongs;
    prongs.moveTo(s * 0.32, s * 0.06);
    prongs.lineTo(s * 0.32, s * 0.46);
    // Both curves have their control point at the height of the join, 0.62, so they meet there
    // level and form a smooth bend for the stem to start from.
    prongs.quadTo(s * 0.32, s * 0.62, s * 0.5, s * 0.62);
    prongs.quadTo(s * 0.68, s * 0.62, s * 0.68, s * 0.46);
    prongs.lineTo(s * 0.68, s * 0.06);
    p.drawPath(prongs);
    p.drawLine(QPointF(s * 0.5, s * 0.62), QPointF(s * 0.5, s * 0.94));
}

// ---- The piano roll's pointer tools ----

void cursorArrow(QPainter& p, double s, const QColor&) {
    fill(p);
    QPainterPath arrow;
    arrow.moveTo(s * 0.22, s * 0.06);
    arrow.lineTo(s * 0.22, s * 0.84);
    arrow.lineTo(s * 0.42, s * 0.64);
    arrow.lineTo(s * 0.56, s * 0.94);
    arrow.lineTo(s * 0.66, s * 0.89);
    arrow.lineTo(s * 0.52, s * 0.6);
    arrow.lineTo(s * 0.8, s * 0.6);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// Its point at the lower left corner, where the pencil cursor's hot spot sits.
void pencil(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath body;
    body.moveTo(s * 0.04, s * 0.96);
    body.lineTo(s * 0.12, s * 0.7);
    body.lineTo(s * 0.74, s * 0.08);
    body.lineTo(s * 0.92, s * 0.26);
    body.lineTo(s * 0.3, s * 0.88);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(s * 0.12, s * 0.7), QPointF(s * 0.3, s * 0.88));
}

void eraser(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath body;
    body.moveTo(s * 0.08, s * 0.62);
    body.lineTo(s * 0.54, s * 0.16);
    body.lineTo(s * 0.9, s * 0.52);
    body.lineTo(s * 0.52, s * 0.9);
    body.lineTo(s * 0.36, s * 0.9);
    body.closeSubpath();
    p.drawPath(body);
    // The band runs from the upper left edge to the lower right one: points on those edges have x
    // + y of 0.7 and 1.42, and so do its ends, 0.3 + 0.4 and 0.66 + 0.76.
    p.drawLine(QPointF(s * 0.3, s * 0.4), QPointF(s * 0.66, s * 0.76));
}

void scissors(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawEllipse(QRectF(s * 0.08, s * 0.62, s * 0.28, s * 0.28));
    p.drawEllipse(QRectF(s * 0.64, s * 0.62, s * 0.28, s * 0.28));
    p.drawLine(QPointF(s * 0.32, s * 0.66), QPointF(s * 0.78, s * 0.08));
    p.drawLine(QPointF(s * 0.68, s * 0.66), QPointF(s * 0.22, s * 0.08));
}

void arrowMerge(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath path;
    path.moveTo(s * 0.2, s * 0.92);
    path.lineTo(s * 0.2, s * 0.66);
    path.quadTo(s * 0.2, s * 0.44, s * 0.5, s * 0.34);
    path.moveTo(s * 0.8, s * 0.92);
    path.lineTo(s * 0.8, s * 0.66);
    path.quadTo(s * 0.8, s * 0.44, s * 0.5, s * 0.34);
    // Only the right branch goes on up the shaft. The left one ends at the join, (0.5, 0.34), so
    // the shaft is in the path just once.
    path.lineTo(s * 0.5, s * 0.08);
    path.moveTo(s * 0.36, s * 0.22);
    path.lineTo(s * 0.5, s * 0.08);
    path.lineTo(s * 0.64, s * 0.22);
    p.drawPath(path);
}

void handPointing(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath hand;
    hand.moveTo(s * 0.3, s * 0.5);
    hand.lineTo(s * 0.3, s * 0.1);
    hand.quadTo(s * 0.38, s * 0.02, s * 0.46, s * 0.1);
    hand.lineTo(s * 0.46, s * 0.44);
    hand.lineTo(s * 0.8, s * 0.5);
    hand.quadTo(s * 0.88, s * 0.56, s * 0.84, s * 0.7);
    hand.lineTo(s * 0.76, s * 0.92);
    hand.lineTo(s * 0.36, s * 0.92);
    hand.lineTo(s * 0.14, s * 0.62);
    hand.quadTo(s * 0.2, s * 0.5, s * 0.3, s * 0.58);
    p.drawPath(hand);
}

void headphones(QPainter& p, double s, const QColor& color) {
    line(p, s);
    // The band is the upper half of a circle centred at 0.5, so it ends at the height where both
    // ear pads begin.
    p.drawArc(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.5, s * 0.2, s * 0.4), s * 0.06, s * 0.06);
    p.drawRoundedRect(QRectF(s * 0.7, s * 0.5, s * 0.2, s * 0.4), s * 0.06, s * 0.06);
}

void alignLeft(QPainter& p, double s, const QColor& color) {
    line(p, s);
    p.drawLine(QPointF(s * 0.12, s * 0.06), QPointF(s * 0.12, s * 0.94));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.2, s * 0.66, s * 0.22), s * 0.05, s * 0.05);
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.58, s * 0.42, s * 0.22), s * 0.05, s * 0.05);
}

void paintbrush(QPainter& p, double s, const QColor& color) {
    line(p, s);
    p.drawLine(QPointF(s * 0.9, s * 0.1), QPointF(s * 0.44, s * 0.56));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath tip;
    tip.moveTo(s * 0.36, s * 0.5);
    tip.lineTo(s * 0.5, s * 0.64);
    tip.quadTo(s * 0.4, s * 0.9, s * 0.06, s * 0.94);
    tip.quadTo(s * 0.1, s * 0.6, s * 0.36, s * 0.5);
    p.drawPath(tip);
}

void speedometer(QPainter& p, double s, const QColor&) {
    line(p, s);
    // From -30 degrees through 240 to 210, so the dial is open for 120 degrees at the bottom. The
    // needle starts at its centre, (0.5, 0.56).
    p.drawArc(QRectF(s * 0.08, s * 0.14, s * 0.84, s * 0.84), -30 * 16, 240 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.56), QPointF(s * 0.72, s * 0.32));
}

void chevronUpDown(QPainter& p, double s, const QColor& color) {
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(s, color, 0.12));
    QPainterPath up;
    up.moveTo(s * 0.3, s * 0.4);
    up.lineTo(s * 0.5, s * 0.2);
    up.lineTo(s * 0.7, s * 0.4);
    QPainterPath down;
    down.moveTo(s * 0.3, s * 0.6);
    down.lineTo(s * 0.5, s * 0.8);
    down.lineTo(s * 0.7, s * 0.6);
    p.drawPath(up);
    p.drawPath(down);
}

// Three sliders with their knobs at different places.
void sliders(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.08));
    for (const auto& [y, knob] : {std::pair{0.25, 0.68}, {0.5, 0.32}, {0.75, 0.56}}) {
        p.drawLine(QPointF(s * 0.1, s * y), QPointF(s * 0.9, s * y));
        // The knob comes after its track to cover it. The pen is still set, so the knob is
        // outlined as well and grows by half the pen, from 0.08 to 0.12.
        p.setBrush(color);
        p.drawEllipse(QPointF(s * knob, s * y), s * 0.08, s * 0.08);
    }
}

// A ring with four ticks crossing it and a dot at its centre.
void scope(QPainter& p, double s, const QColor& color) {
    line(p, s);
    p.drawEllipse(QRectF(s * 0.16, s * 0.16, s * 0.68, s * 0.68));
    p.drawLine(QPointF(s * 0.5, s * 0.04), QPointF(s * 0.5, s * 0.3));
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.96));
    p.drawLine(QPointF(s * 0.04, s * 0.5), QPointF(s * 0.3, s * 0.5));
    p.drawLine(QPointF(s * 0.7, s * 0.5), QPointF(s * 0.96, s * 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.07, s * 0.07);
}

// The speaker drawn as an outline, with two waves.
void speakerWavesOutline(QPainter& p, double s, const QColor& color) {
    line(p, s);
    p.drawPath(speakerCone(s));
    // line() has emptied the brush, and twoWaves() calls it again, so without this the waves would
    // come out black.
    p.setBrush(color);
    twoWaves(p, s);
}

// An arrow that leaves to the right, turns down and comes back pointing left; the forward
// one is its mirror image.
void uturn(QPainter& p, double s, bool forward) {
    line(p, s, 0.1);
    // The forward arrow reuses the same coordinates flipped, x to s - x, so the head at 0.12 lands
    // at 0.88. restore() then gives the painter its earlier coordinates back.
    p.save();
    if (forward) {
        p.translate(s, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(s * 0.14, s * 0.34);
    path.lineTo(s * 0.6, s * 0.34);
    path.cubicTo(s * 0.92, s * 0.34, s * 0.92, s * 0.84, s * 0.6, s * 0.84);
    path.lineTo(s * 0.36, s * 0.84);
    p.drawPath(path);
    arrowHead(p, QPointF(s * 0.12, s * 0.34), s * 0.18, -1);
    p.restore();
}

void arrowUturnBackward(QPainter& p, double s, const QColor&) {
    uturn(p, s, false);
}

void arrowUturnForward(QPainter& p, double s, const QColor&) {
    uturn(p, s, true);
}

// A flat box with arrows pressing on it from above and below.
void rectangleCompressVertical(QPainter& p, double s, const QColor&) {
    line(p, s);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.36, s * 0.84, s * 0.28), s * 0.06, s * 0.06);
    for (const auto& [from, to] : {std::pair{0.04, 0.26}, {0.96, 0.74}}) {
        // Places the barbs behind the tip, on the side the arrow comes from: the upper arrow ends
        // at 0.26 with its barbs at 0.16, the lower one at 0.74 with its barbs at 0.84.
        const double head = to > from ? -0.1 : 0.1;
        p.drawLine(QPointF(s * 0.5, s * from), QPointF(s * 0.5, s * to));
        QPainterPath arrow;
        arrow.moveTo(s * 0.38, s * (to + head));
        arrow.lineTo(s * 0.5, s * to);
        arrow.lineTo(s * 0.62, s * (to + head));
        p.drawPath(arrow);
    }
}

// Nine cells in three rows, the first one filled when asked.
void squareGrid(QPainter& p, double s, bool firstFilled) {
    const QColor color = p.brush().color();
    const double cell = 0.24;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF box(s * (0.08 + column * 0.31), s * (0.08 + row * 0.31), s * cell,
                             s * cell);
            if (firstFilled && row == 0 && column == 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                // An outlined cell reaches beyond its box by half its pen of 0.07. The filled one
                // has no pen, so it is grown by 0.03 to look about the same size.
                p.drawRoundedRect(box.adjusted(-s * 0.03, -s * 0.03, s * 0.03, s * 0.03), s * 0.05,
                                  s * 0.05);
                continue;
            }
            // line() takes the colour from the brush and then empties it, so the brush has to be
            // full again before each outlined cell.
            p.setBrush(color);
            line(p, s, 0.07);
            p.drawRoundedRect(box, s * 0.04, s * 0.04);
            p.setBrush(color);
        }
}

void squareGrid3x3(QPainter& p, double s, const QColor&) {
    squareGrid(p, s, false);
}

void squareGrid3x3TopLeftFilled(QPainter& p, double s, const QColor&) {
    squareGrid(p, s, true);
}

// Two links of a chain, crossing each other on a slant.
void link(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    p.save();
    // With the origin at the centre, the chain can be laid out flat and turned as a whole; -45
    // degrees turns it anticlockwise, from lower left to upper right. The links overlap from -0.04
    // to 0.04.
    p.translate(s * 0.5, s * 0.5);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-s * 0.46, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
    p.drawRoundedRect(QRectF(-s * 0.04, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
    p.restore();
}

void arrowUp(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    arrow(p, s, false, 0.1, 0.9);
}

void arrowDown(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    arrow(p, s, true, 0.1, 0.9);
}

// The backspace key: a tag pointing left with a cross in it.
void deleteLeft(QPainter& p, double s, const QColor&) {
    line(p, s);
    QPainterPath tag;
    tag.moveTo(s * 0.04, s * 0.5);
    tag.lineTo(s * 0.3, s * 0.2);
    tag.lineTo(s * 0.94, s * 0.2);
    tag.lineTo(s * 0.94, s * 0.8);
    tag.lineTo(s * 0.3, s * 0.8);
    tag.closeSubpath();
    p.drawPath(tag);
    p.drawLine(QPointF(s * 0.48, s * 0.38), QPointF(s * 0.72, s * 0.62));
    p.drawLine(QPointF(s * 0.72, s * 0.38), QPointF(s * 0.48, s * 0.62));
}

// A curve swinging from a point at the top left down to one at the bottom right.
void pointsCurvepath(QPainter& p, double s, const QColor& color) {
    line(p, s);
    QPainterPath curve;
    curve.moveTo(s * 0.16, s * 0.2);
    // The control points mirror each other about the centre, so the curve passes through (0.5,
    // 0.5) and looks the same turned half a circle.
    curve.cubicTo(s * 0.9, s * 0.1, s * 0.1, s * 0.9, s * 0.84, s * 0.8);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.13, s * 0.2), s * 0.1, s * 0.1);
    p.drawEllipse(QPointF(s * 0.87, s * 0.8), s * 0.1, s * 0.1);
}

// A capital A and a small a.
void textformat(QPainter& p, double s, const QColor&) {
    line(p, s, 0.09);
    QPainterPath capital;
    capital.moveTo(s * 0.04, s * 0.84);
    capital.lineTo(s * 0.3, s * 0.16);
    capital.lineTo(s * 0.56, s * 0.84);
    capital.moveTo(s * 0.14, s * 0.6);
    capital.lineTo(s * 0.46, s * 0.6);
    p.drawPath(capital);
    p.drawEllipse(QRectF(s * 0.62, s * 0.5, s * 0.26, s * 0.32));
    p.drawLine(QPointF(s * 0.9, s * 0.48), QPointF(s * 0.9, s * 0.86));
}

// The warning triangle filled, its exclamation mark cut out of it.
void warningTriangleFill(QPainter& p, double s, const QColor& color) {
    const QPainterPath triangle = warningTrianglePath(s);
    QPen pen(color, std::max(1.0, s * 0.09));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Filled by the brush the drawing starts with. The stroke round it makes it as large as the
    // outlined triangle.
    p.drawPath(triangle);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(color, std::max(1.0, s * 0.09), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.5, s * 0.75), s * 0.055, s * 0.055);
}

// A dial with dots along its scale and the needle a third of the way round.
void gaugeNeedle(QPainter& p, double s, const QColor& color) {
    line(p, s);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    const QPointF centre(s * 0.5, s * 0.56);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Angles count anticlockwise from three o'clock, so the dots run clockwise from 210 down to
    // -30, with the sine negated because y grows downwards. At 90 degrees the dot is at (0.5, 0.56
    // - 0.3), or (0.5, 0.26).
    for (const double degrees : {210.0, 165.0, 120.0, 90.0, 60.0, 15.0, -30.0}) {
        const double radians = degrees * std::numbers::pi / 180;
        p.drawEllipse(centre + QPointF(std::cos(radians), -std::sin(radians)) * s * 0.3, s * 0.045,
                      s * 0.045);
    }
    p.drawEllipse(centre, s * 0.08, s * 0.08);
    // The brush still holds the colour from the dots, which is what line() reads for the needle's
    // pen.
    line(p, s);
    const double needle = 150 * std::numbers::pi / 180;
    p.drawLine(centre, centre + QPointF(std::cos(needle), -std::sin(needle)) * s * 0.26);
}

void circleFill(QPainter& p, double s, const QColor&) {
    fill(p);
    p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
}

void playpauseFill(QPainter& p, double s, const QColor&) {
    fill(p);
    playerTriangle(p, s * 0.04, s * 0.24, s * 0.44, s * 0.52);
    p.drawRoundedRect(QRectF(s * 0.58, s * 0.24, s * 0.12, s * 0.52), s * 0.03, s * 0.03);
    p.drawRoundedRect(QRectF(s * 0.8, s * 0.24, s * 0.12, s * 0.52), s * 0.03, s * 0.03);
}

// A padlock: the body filled, its shackle an arch, lifted to the right when open.
void padlock(QPainter& p, double s, bool shut) {
    const QColor color = p.brush().color();
    line(p, s, 0.1);
    // Shut, the arch stands over the middle of the body, from 0.28 to 0.72. Open, the body moves
    // left and the arch right, from 0.5 to 0.9, so only its left leg still meets the body, which
    // ends at 0.74.
    const QRectF arch = shut ? QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5)
                             : QRectF(s * 0.5, s * 0.02, s * 0.4, s * 0.46);
    QPainterPath shackle;
    shackle.moveTo(arch.left(), s * 0.48);
    shackle.lineTo(arch.left(), arch.center().y());
    // arcTo() counts in whole degrees, not in sixteenths as drawArc() does. From 180 through -180
    // it goes clockwise over the top, from the left side of the arch to its right.
    shackle.arcTo(arch, 180, -180);
    // When shut, the right leg comes down as well. The legs end at 0.48, a little inside the body,
    // which starts at 0.46 and is painted over them.
    if (shut) shackle.lineTo(arch.right(), s * 0.48);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double left = shut ? 0.16 : 0.06;
    p.drawRoundedRect(QRectF(s * left, s * 0.46, s * 0.68, s * 0.48), s * 0.08, s * 0.08);
}

void lockFill(QPainter& p, double s, const QColor&) {
    padlock(p, s, true);
}

void lockOpen(QPainter& p, double s, const QColor&) {
    padlock(p, s, false);
}

// A square cut into three rows of three.
void squareGrid3x3Square(QPainter& p, double s, const QColor&) {
    line(p, s, 0.08);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.1, s * 0.1);
    // The square is 0.84 wide from 0.08, so a third is 0.28 and the lines fall at 0.36 and 0.64.
    for (const double at : {0.36, 0.64}) {
        p.drawLine(QPointF(s * at, s * 0.08), QPointF(s * at, s * 0.92));
        p.drawLine(QPointF(s * 0.08, s * at), QPointF(s * 0.92, s * at));
    }
}

// Four columns of three filled cells.
void squareGrid4x3Fill(QPainter& p, double s, const QColor&) {
    fill(p);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            p.drawRoundedRect(
                QRectF(s * (0.04 + column * 0.24), s * (0.16 + row * 0.24), s * 0.2, s * 0.2),
                s * 0.04, s * 0.04);
}

// A ring round the symbol, leaving the colour as the brush for what goes inside.
void ringThenFill(QPainter& p, double s, const QColor& color) {
    p.setPen(strokePen(s, color, 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void recordCircle(QPainter& p, double s, const QColor& color) {
    ringThenFill(p, s, color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.22, s * 0.22);
}

// Back to the start: a bar with a triangle pointing at it.
void backwardEndFill(QPainter& p, double s, const QColor&) {
    fill(p);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.2, s * 0.12, s * 0.6), s * 0.03, s * 0.03);
    p.save();
    // Flipped, the triangle's base is at 0.84 and its tip at 1 - 0.7 = 0.3, just clear of the bar,
    // which ends at 0.28.
    p.translate(s, 0);
    p.scale(-1, 1);
    playerTriangle(p, s * 0.16, s * 0.2, s * 0.54, s * 0.6);
    p.restore();
}

void waveform(QPainter& p, double s, const QColor&) {
    line(p, s, 0.08);
    const double heights[] = {0.16, 0.4, 0.7, 0.3, 0.56, 0.22};
    for (std::size_t i = 0; i < std::size(heights); ++i) {
        // Six bars spaced 0.152 apart run from 0.12 to 0.88. Each is centred on the middle line: a
        // height of 0.7 goes from 0.15 to 0.85. A different number of heights needs another
        // spacing.
        const double x = 0.12 + 0.152 * static_cast<double>(i);
        p.drawLine(QPointF(s * x, s * (0.5 - heights[i] / 2)),
                   QPointF(s * x, s * (0.5 + heights[i] / 2)));
    }
}

void pianokeys(QPainter& p, double s, const QColor& color) {
    line(p, s, 0.07);
    const QRectF body(s * 0.1, s * 0.14, s * 0.8, s * 0.72);
    p.drawRoundedRect(body, s * 0.06, s * 0.06);
    // These lines and the black keys share their x values, as each black key sits over a gap
    // between white ones. The lines start at 0.5 and the keys end at 0.52, so no break shows.
    for (const double x : {0.3, 0.5, 0.7})
        p.drawLine(QPointF(s * x, s * 0.5), QPointF(s * x, s * 0.86));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const double x : {0.3, 0.5, 0.7})
        p.drawRect(QRectF(s * (x - 0.055), s * 0.14, s * 0.11, s * 0.38));
}

void musicNoteList(QPainter& p, double s, const QColor& color) {
    line(p, s, 0.07);
    for (const double y : {0.22, 0.42, 0.62})
        p.drawLine(QPointF(s * 0.08, s * y), QPointF(s * 0.5, s * y));
    p.drawLine(QPointF(s * 0.82, s * 0.7), QPointF(s * 0.82, s * 0.16));
    p.drawLine(QPointF(s * 0.82, s * 0.16), QPointF(s * 0.96, s * 0.24));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(s * 0.58, s * 0.62, s * 0.26, s * 0.2));
}

void ellipsisCircle(QPainter& p, double s, const QColor& color) {
    ringThenFill(p, s, color);
    for (double x : {0.3, 0.5, 0.7})
        p.drawEllipse(QPointF(s * x, s * 0.5), s * 0.06, s * 0.06);
}

// An arrow running right into an upright bar: keep up with the playhead.
void arrowRightToLine(QPainter& p, double s, const QColor&) {
    line(p, s, 0.09);
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.68, s * 0.5));
    QPainterPath head;
    head.moveTo(s * 0.5, s * 0.32);
    head.lineTo(s * 0.68, s * 0.5);
    head.lineTo(s * 0.5, s * 0.68);
    p.drawPath(head);
    p.drawLine(QPointF(s * 0.86, s * 0.16), QPointF(s * 0.86, s * 0.84));
}

// Three notes under one beam: a Drummer's beat.
void musicQuarternote3(QPainter& p, double s, const QColor& color) {
    // The heads come first, while the brush still holds the starting colour and there is no pen;
    // after line() they would come out as outlines.
    for (const double x : {0.1, 0.4, 0.7})
        p.drawEllipse(QRectF(s * x, s * 0.68, s * 0.22, s * 0.17));
    line(p, s, 0.07);
    for (const double x : {0.31, 0.61, 0.91})
        p.drawLine(QPointF(s * x, s * 0.76), QPointF(s * x, s * 0.2));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The beam is flush with the outer stems: half their width of 0.07 is 0.035, so it starts at
    // 0.31 - 0.035 = 0.275 and ends at 0.91 + 0.035 = 0.945.
    p.drawRect(QRectF(s * 0.275, s * 0.14, s * 0.67, s * 0.1));
}

void xmark(QPainter& p, double s, const QColor&) {
    line(p, s, 0.1);
    p.drawLine(QPointF(s * 0.24, s * 0.24), QPointF(s * 0.76, s * 0.76));
    p.drawLine(QPointF(s * 0.76, s * 0.24), QPointF(s * 0.24, s * 0.76));
}

using Draw = void (*)(QPainter&, double, const QColor&);

// A five-pointed star, point up, its outer points on a circle about the middle.
QPainterPath starPath(double s) {
    QPainterPath path;
    const double outer = s * 0.46;
    const double inner = outer * 0.42;
    // Ten points, outer and inner in turn, 36 degrees apart. The first angle is -90 degrees, which
    // points up because y grows downwards: k = 0 gives (0.5, 0.07), and k = 1 is an inner point to
    // its right.
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 == 0 ? outer : inner;
        const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
        // The centre is at 0.53 rather than 0.5, since the star reaches 0.46 up but only about
        // 0.37 down to its two lower points; this evens out the space above and below.
        const QPointF point(s * 0.5 + r * std::cos(angle), s * 0.53 + r * std::sin(angle));
        if (k == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void star(QPainter& p, double s, const QColor&) {
    line(p, s, 0.07);
    p.drawPath(starPath(s));
}

void starFill(QPainter& p, double s, const QColor& color) {
    // The outline too, so the filled star is as large as the empty one.
    QPen pen = line(p, s, 0.07);
    // line() has emptied the brush; it is filled again so the path is both filled and stroked.
    p.setBrush(color);
    p.setPen(pen);
    p.drawPath(starPath(s));
}

// Every symbol a view names. A drawing starts with the colour as the brush and no pen.
const std::map<std::string, Draw, std::less<>>& drawings() {
    // Built on the first call and kept for the life of the program. std::less<> lets find() take a
    // string_view directly, without making a std::string. Several names may share one drawing, as
    // "mic", "mic.fill" and "music.mic" do. A new entry needs a function with the signature of
    // Draw that works from the starting brush and pen.
    static const std::map<std::string, Draw, std::less<>> all{
        {"exclamationmark.triangle", warningTriangle},
        {"checkmark", checkmark},
        {"arrow.down.circle", arrowDownCircle},
        {"plus", plus},
        {"ellipsis", ellipsis},
        {"pause", pause},
        {"printer", printer},
        {"doc.richtext", documentText},
        {"music.mic", microphone},
        {"play.circle", playCircle},
        {"chevron.right", chevronRight},
        {"chevron.left", chevronLeft},
        {"tray", tray},
        {"tray.and.arrow.down", trayArrowDown},
        {"square.and.arrow.down", squareArrowDown},
        {"square.and.arrow.up", squareArrowUp},
        {"trash", trash},
        {"folder", folder},
        {"square.stack", squareStack},
        {"square.stack.3d.up", squareStack},
        {"icloud.slash", icloudSlash},
        {"magnifyingglass", magnifyingglass},
        {"minus.magnifyingglass", minusMagnifyingglass},
        {"plus.magnifyingglass", plusMagnifyingglass},
        {"xmark.circle.fill", xmarkCircleFill},
        {"arrow.clockwise", arrowClockwise},
        {"books.vertical", booksVertical},
        {"list.number", listNumber},
        {"speaker.fill", speaker},
        {"speaker.wave.2.fill", speakerWaves},
        {"speaker.wave.3.fill", speakerWaves3},
        {"metronome", metronome},
        {"metronome.fill", metronomeFill},
        {"play.fill", playFill},
        {"stop.fill", stopFill},
        {"record.circle", recordCircle},
        {"play.circle.fill", playCircleFill},
        {"stop.circle.fill", stopCircleFill},
        {"mic.fill", microphone},
        {"chevron.down", chevronDown},
        {"arrow.triangle.2.circlepath", arrowTriangleCirclepath},
        {"music.note", musicNote},
        {"mic", microphone},
        {"clock.arrow.circlepath", clockArrowCirclepath},
        {"wand.and.stars", wandAndStars},
        {"key", key},
        {"pause.fill", transportPause},
        {"forward.fill", transportForward},
        {"backward.fill", transportBackward},
        {"shuffle", shuffle},
        {"repeat", repeat},
        {"repeat.1", repeatOne},
        {"quote.bubble", quoteBubble},
        {"list.bullet", listBullet},
        {"minus", minusSign},
        {"speaker.slash.fill", speakerSlash},
        {"tuningfork", tuningFork},
        {"chevron.up.chevron.down", chevronUpDown},
        {"slider.horizontal.3", sliders},
        {"cursorarrow", cursorArrow},
        {"pencil", pencil},
        {"eraser", eraser},
        {"scissors", scissors},
        {"arrow.triangle.merge", arrowMerge},
        {"hand.point.up.left", handPointing},
        {"speaker.slash", speakerSlash},
        {"headphones", headphones},
        {"align.horizontal.left", alignLeft},
        {"paintbrush.pointed", paintbrush},
        {"speedometer", speedometer},
        {"chevron.up", chevronUp},
        {"scope", scope},
        {"speaker.wave.2", speakerWavesOutline},
        {"arrow.uturn.backward", arrowUturnBackward},
        {"arrow.uturn.forward", arrowUturnForward},
        {"rectangle.compress.vertical", rectangleCompressVertical},
        {"square.grid.3x3", squareGrid3x3},
        {"square.grid.3x3.topleft.filled", squareGrid3x3TopLeftFilled},
        {"link", link},
        {"arrow.up", arrowUp},
        {"arrow.down", arrowDown},
        {"delete.left", deleteLeft},
        {"point.topleft.down.to.point.bottomright.curvepath", pointsCurvepath},
        {"textformat", textformat},
        {"exclamationmark.triangle.fill", warningTriangleFill},
        {"gauge.with.dots.needle.33percent", gaugeNeedle},
        {"circle.fill", circleFill},
        {"playpause.fill", playpauseFill},
        {"lock.fill", lockFill},
        {"lock.open", lockOpen},
        {"square.grid.3x3.square", squareGrid3x3Square},
        {"square.grid.4x3.fill", squareGrid4x3Fill},
        {"backward.end.fill", backwardEndFill},
        {"waveform", waveform},
        {"pianokeys", pianokeys},
        {"music.note.list", musicNoteList},
        {"ellipsis.circle", ellipsisCircle},
        {"arrow.right.to.line", arrowRightToLine},
        {"music.quarternote.3", musicQuarternote3},
        {"xmark", xmark},
        {"star", star},
        {"star.fill", starFill},
    };
    return all;
}

}  // namespace

QPixmap symbol(std::string_view name, double size, const QColor& color, double devicePixelRatio) {
    const auto found = drawings().find(name);
    // An unknown name gives a null pixmap, and nothing is cached for it.
    if (found == drawings().end()) return {};
    // Rows and cards ask for the same few symbols again and again as they are built.
    const QString key =
        QStringLiteral("symbol:%1:%2:%3:%4")
            .arg(QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())))
            .arg(size)
            .arg(color.rgba(), 0, 16)
            .arg(devicePixelRatio);
    // The key holds what changes the pixels: name, size, colour with its alpha, and pixel ratio.
    // "plus" at 16 in opaque black for ratio 2 is symbol:plus:16:ff000000:2. Anything new that
    // affects a drawing has to join the key, or a pixmap made for other settings would be
    // returned.
    if (QPixmap cached; QPixmapCache::find(key, &cached)) return cached;
    // Rounded up so the edge is not cut off: 13 at ratio 1.25 is 16.25 and takes 17 pixels.
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    // Set before the painter starts, so that the painter works in logical units and the drawing
    // can be given `size` rather than the pixel count.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents. The transparent fill also gives it the alpha channel
    // that the drawings with cut-outs rely on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // This brush and the empty pen are the starting state the drawings count on: line() takes its
    // colour from the brush, filled shapes are painted with it, and a leftover pen would add
    // outlines to them.
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    found->second(painter, size, color);
    // Painting ends before the pixmap is shared with the cache, as a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Renders at a fixed ratio of 2, so a 16-point icon holds 32 by 32 pixels, and leaves it to QIcon
// to scale it down for screens with a lower ratio. An unknown name ends as a null icon.
QIcon icon(std::string_view name, double size, const QColor& color) {
    return QIcon(symbol(name, size, color, 2));
}

}  // namespace cadrillo::SymbolIcons
