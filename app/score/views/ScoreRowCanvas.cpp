/*
 * Paints one row of engraved music, and the same static draw serves the widget's paintEvent and
 * any other painter. Elements arrive in staff spaces measured from the page's top; draw shifts
 * them to the row's top and scales them by sp. It works from back to front, and the boxes behind
 * noteheads have to come before the glyphs, which they would otherwise cover. The widget keeps its
 * own Drawing and takes its fixed height from it.
 */
#include "app/score/views/ScoreRowCanvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/kit/BundledFonts.h"
#include "app/score/views/ScoreMusicFont.h"

namespace cadrillo {

namespace {

// These four are in staff spaces and are multiplied by sp where they are used. beamHalf reaches
// both ways from a beam's centre line, so a beam is 0.5 thick.
constexpr double titleSize = 2.6;
constexpr double beamHalf = 0.25;
constexpr double wedgeWidth = 0.16;
constexpr double glyphSize = 4;

QFont textFont(ScoreText::Kind kind, double pixelSize) {
    using K = ScoreText::Kind;
    QFont font;
    if (kind == K::rehearsal) {
        font = systemFont(pixelSize, QFont::Bold);
    } else {
        font = QFont(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        // QFont takes whole pixels and refuses zero or less, so the size is rounded and held at 1
        // or more: 12.6 gives 13, 0.3 gives 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
        font.setBold(kind == K::chord || kind == K::tempo);
        font.setItalic(kind == K::staffText);
    }
    return font;
}

// A text with its bottom edge on the point: at its bottom centre, or its bottom left.
void drawText(QPainter& painter, const QFont& font, const QString& text, QPointF bottom,
              bool centred) {
    const QFontMetricsF metrics(font);
    const double x = centred ? bottom.x() - metrics.horizontalAdvance(text) / 2 : bottom.x();
    painter.setFont(font);
    // QPainter places the baseline on the point, so the text is lifted by the font's descent to
    // bring its bottom edge there.
    painter.drawText(QPointF(x, bottom.y() - metrics.descent()), text);
}

QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

// A crescent from (x1, y1) to (x2, y2) whose outer curve is drawn toward `control` and
// whose inner curve runs `inner` closer to the notes.
QPainterPath crescent(QPointF from, QPointF to, double control, double inner) {
    const double middle = (from.x() + to.x()) / 2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(from);
    path.quadTo(QPointF(middle, control), to);
    // The way back uses a control point shifted by `inner`. A quadratic curve goes only halfway to
    // its control point, so the crescent is half of `inner` thick in the middle and tapers to
    // nothing at both ends.
    path.quadTo(QPointF(middle, control + inner), from);
    path.closeSubpath();
    return path;
}

}  // namespace

ScoreRowCanvas::ScoreRowCanvas(Drawing drawing, QWidget* parent)
    : QWidget(parent), drawing_(std::move(drawing)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Rounded up so that the last fraction of a pixel is not cut off: 12.3 staff spaces at 8
    // points make 98.4, so the widget is 99 high.
    setFixedHeight(static_cast<int>(std::ceil(rowHeight())));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ScoreRowCanvas::rowHeight() const {
    return (drawing_.row.bottom - drawing_.row.top) * drawing_.sp;
}

void ScoreRowCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, drawing_, width());
}

// The font's em spans four staff spaces, so 8 points per staff space need a 32-pixel font. A
// caller that shares a font between rows has to create it at this size.
double ScoreRowCanvas::glyphPixelSize(double sp) {
    return glyphSize * sp;
}

void ScoreRowCanvas::draw(QPainter& painter, const Drawing& drawing, double width,
                          ScoreMusicFont* sharedFont) {
    const ScoreRows::Row& row = drawing.row;
    const double sp = drawing.sp;
    // Turns page staff spaces into painter units with the row's top at 0: with row.top 20 and sp
    // 8, a y of 22 lands at 16.
    const auto at = [&](double x, double y) { return QPointF(sp * x, sp * (y - row.top)); };
    // Paired with the restore at the end, so the pen, brush, font and hints set here do not carry
    // over to the next row on the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The first row starts at the page's top, so titleY needs no shift by row.top.
    if (row.id == 0 && drawing.title) {
        painter.setPen(Qt::black);
        drawText(painter, Font::title(titleSize * sp), qText(*drawing.title),
                 QPointF(width / 2, sp * drawing.titleY), true);
    }

    // Lines of one kind share a pen, so they go down in one call (in a PDF, one pen
    // rather than one a line); all are black, so their order does not show.
    constexpr int lineKinds = static_cast<int>(ScoreLine::Kind::bracket) + 1;
    // Indexed by the enum's value, so bracket has to stay the last kind; one added after it would
    // index past the array.
    std::array<QVector<QLineF>, lineKinds> linesOfKind;
    for (const ScoreLine& line : row.lines)
        linesOfKind[static_cast<std::size_t>(line.kind)].push_back(
            QLineF(at(line.x1, line.y1), at(line.x2, line.y2)));
    for (int k = 0; k < lineKinds; ++k) {
        const QVector<QLineF>& lines = linesOfKind[static_cast<std::size_t>(k)];
        if (lines.isEmpty()) continue;
        const auto kind = static_cast<ScoreLine::Kind>(k);
        QPen pen(Qt::black, sp * thickness(kind));
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        // A flat cap ends a line exactly at its end points, while a stem's round cap reaches half
        // the pen's width beyond them.
        pen.setCapStyle(kind == ScoreLine::Kind::stem ? Qt::RoundCap : Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(lines);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const ScoreBeam& beam : row.beams) {
        // The corners go round the outline in order. The thickness is measured straight up and
        // down, so a slanted beam keeps vertical ends.
        const QPointF corners[] = {at(beam.x1, beam.y1 - beamHalf), at(beam.x2, beam.y2 - beamHalf),
                                   at(beam.x2, beam.y2 + beamHalf),
                                   at(beam.x1, beam.y1 + beamHalf)};
        painter.drawPolygon(corners, 4, Qt::WindingFill);
    }

    // A hairpin is two lines that lie open1 from y on the left and open2 on the right; an end
    // whose opening is 0 closes to a point.
    QPen wedgePen(Qt::black, sp * wedgeWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(wedgePen);
    for (const ScoreWedge& wedge : row.wedges) {
        painter.drawLine(at(wedge.x1, wedge.y - wedge.open1), at(wedge.x2, wedge.y - wedge.open2));
        painter.drawLine(at(wedge.x1, wedge.y + wedge.open1), at(wedge.x2, wedge.y + wedge.open2));
    }

    // The black brush set for the beams is still in place, so slurs and ties are filled without an
    // outline.
    painter.setPen(Qt::NoPen);
    for (const ScoreSlur& slur : row.slurs) {
        // Longer slurs bulge more, up to a limit: 10 staff spaces give 1.4, and from 20 on it
        // stays at 2.2. y grows downward, so an upward slur needs a negative bulge.
        double bulge = std::min((slur.x2 - slur.x1) * 0.08 + 0.6, 2.2);
        if (slur.up) bulge = -bulge;
        // Doubled because the curve goes only halfway to its control point; the arc's middle then
        // lies `bulge` away from the mean height of its ends.
        const double control = (slur.y1 + slur.y2) / 2 + 2 * bulge;
        const QPainterPath path = crescent(at(slur.x1, slur.y1), at(slur.x2, slur.y2),
                                           sp * (control - row.top), sp * (slur.up ? 0.4 : -0.4));
        painter.drawPath(path);
    }
    for (const ScoreTie& tie : row.ties) {
        if (tie.x2 - tie.x1 <= 0) continue;
        // Flatter than a slur: 5 staff spaces give 1.0, and from 10 on it stays at 1.6.
        double bulge = std::min((tie.x2 - tie.x1) * 0.12 + 0.4, 1.6);
        if (tie.up) bulge = -bulge;
        const double control = tie.y + 2 * bulge;
        painter.drawPath(crescent(at(tie.x1, tie.y), at(tie.x2, tie.y), sp * (control - row.top),
                                  sp * (tie.up ? 0.35 : -0.35)));
    }

    painter.setPen(Qt::black);
    for (const ScoreText& text : row.texts) {
        const double factor = cadrillo::size(text.kind);
        // The bottom edge passed on lies a quarter of the text's size below text.y, so a size of 2
        // puts it 0.5 lower.
        drawText(painter, textFont(text.kind, sp * factor), qText(text.text),
                 at(text.x, text.y + factor / 4), text.centred);
    }

    painter.setPen(Qt::NoPen);
    const auto box = [&](const ScoreGlyph& glyph, const QColor& color) {
        painter.setBrush(color);
        const QRectF rect(at(glyph.x - 0.3, glyph.y - 0.8), at(glyph.x + 1.5, glyph.y + 0.8));
        painter.drawRoundedRect(rect, 0.25 * sp, 0.25 * sp);
    };
    // Selected glyphs are left out here because the next loop gives them the grey box, so no glyph
    // gets two boxes.
    if (drawing.marksRange)
        for (const ScoreGlyph& glyph : row.glyphs)
            if (glyph.range && !glyph.selected)
                box(glyph, *glyph.range == RangeWarning::stretch
                               ? QColor::fromRgbF(1, 0.85f, 0.5f)
                               : QColor::fromRgbF(1, 0.62f, 0.55f));
    for (const ScoreGlyph& glyph : row.glyphs)
        if (glyph.selected) box(glyph, QColor::fromRgbF(0.8f, 0.8f, 0.8f));

    // Filled only when no font is shared; the optional lives to the end of draw, so the reference
    // below stays valid while the run is drawn.
    std::optional<ScoreMusicFont> ownFont;
    ScoreMusicFont& font = sharedFont ? *sharedFont : ownFont.emplace(glyphPixelSize(sp));
    // The row's glyphs as one run: one text object in a PDF rather than one a glyph.
    QVector<quint32> ids;
    QVector<QPointF> positions;
    ids.reserve(static_cast<qsizetype>(row.glyphs.size()));
    positions.reserve(static_cast<qsizetype>(row.glyphs.size()));
    for (const ScoreGlyph& glyph : row.glyphs)
        if (const quint32 id = font.glyph(glyph.symbol); id != 0) {
            // Id 0 means the font has no such glyph. Ids and positions are added together, because
            // the glyph run pairs them by index.
            ids.push_back(id);
            positions.push_back(at(glyph.x, glyph.y));
        }
    if (!ids.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font.rawFont());
        run.setGlyphIndexes(ids);
        run.setPositions(positions);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

}  // namespace cadrillo
