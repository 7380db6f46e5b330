/*
 * Draws songs as lyric sheets into a PDF held in memory. render() measures the body face to learn
 * how many columns fit a line, has LyricSheetLayout::paginate() divide the songs into pages of
 * items, and hands each item to drawItem(), which paints it by its kind. The layout measures y
 * upward from the bottom edge and the painter downward, so each y goes through down() just before
 * painting. Text is measured and drawn by the same Face, and a face whose family name is empty is
 * replaced by a system font.
 */
#include "app/export/LyricSheetRenderer.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

#include "app/base/BundleFonts.h"
#include "app/base/QtArtImages.h"
#include "app/base/QtTextMeasurer.h"
#include "core/theory/LyricSheetPalette.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// columns() counts with this constant while the drawing takes its widths from the metrics, so a
// change of page width or margin has to be made in both.
constexpr double fullWidth = 504;  // 612 − 2 × 54
// In pixels. The header draws the picture 84 points wide, so a square one of 350 pixels has 350 /
// 84 × 72 = 300 pixels to the inch.
constexpr int artSide = 350;
constexpr int jpegQuality = 85;

QColor toQColor(const RGBColor& c, double opacity = 1) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(opacity));
}

// The length is passed along, so the text is not cut at a null byte inside it.
QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Page points measured upward from the bottom edge, as the layout gives them, to the
// painter's downward y.
double down(double y, const LyricSheetLayout::Metrics& metrics) {
    // With a page height of 800, a y of 36 becomes 764. For a rectangle pass its upper edge, the
    // larger y of the layout, since the painter extends it downward from there.
    return metrics.pageHeight - y;
}

}  // namespace

const RGBColor& LyricSheetRenderer::titleInk() {
    static const RGBColor ink{0, 0, 0};
    return ink;
}

const RGBColor& LyricSheetRenderer::bodyInk() {
    static const RGBColor ink{27.0 / 255, 36.0 / 255, 27.0 / 255};
    return ink;
}

const RGBColor& LyricSheetRenderer::mutedInk() {
    static const RGBColor ink{107.0 / 255, 122.0 / 255, 105.0 / 255};
    return ink;
}

namespace {

QFont systemFont(QFontDatabase::SystemFont which, bool bold) {
    QFont font = QFontDatabase::systemFont(which);
    if (which == QFontDatabase::FixedFont) {
        // Chords stand over their syllables only in a face of even advances: ask for one,
        // whatever face the system's fixed-font alias names today.
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    font.setBold(bold);
    return font;
}

}  // namespace

// One face at one size, with its extra space after each character.
class LyricSheetRenderer::Face {
  public:
    // The extra spacing is absolute, in device pixels. render() sets its writer to 72 of them an
    // inch, so there a kerning of 1.6 is 1.6 points.
    Face(QFont font, double size, double kerning) : font_(std::move(font)) {
        font_.setPointSizeF(size);
        // Kerning 0 turns the face's own kerning off; other values add space after each
        // character.
        if (kerning == 0)
            font_.setKerning(false);
        else
            font_.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    }

    double ascent() const { return metrics().ascent(); }
    double width(const QString& text) const { return metrics().horizontalAdvance(text); }

    // The text, cut at its end and ending in "…" when wider than `room`.
    QString fitted(const QString& text, double room) const {
        if (width(text) <= room) return text;
        const QString ellipsis = QStringLiteral("\u2026");
        QString cut = text;
        // The ellipsis is measured together with the text, so the whole result fits. A character
        // stored as two UTF-16 units loses both at once, or half of it would remain. When even the
        // ellipsis is too wide, the text runs empty and the ellipsis alone is returned.
        while (!cut.isEmpty() && width(cut + ellipsis) > room)
            cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
        return cut + ellipsis;
    }

    // The line with its baseline starting at the point, in the painter's coordinates.
    void draw(QPainter& painter, const QString& text, const QColor& color, QPointF origin) const {
        // The pen and font stay set on the painter afterwards, so code that draws a shape next has
        // to choose its own pen.
        painter.setPen(color);
        painter.setFont(font_);
        painter.drawText(origin, text);
    }

  private:
    // Measured for pointDevice() rather than the screen, whose resolution would otherwise change
    // the widths and with them the line breaks.
    QFontMetricsF metrics() const { return QFontMetricsF(font_, &pointDevice()); }

    QFont font_;
};

LyricSheetRenderer::Faces LyricSheetRenderer::registeredFaces() {
    // A process that made no use of the bundle's faces yet registers them here, so the
    // sheet never depends on which face the system would pick.
    if (!bundleFace(Font::textFace)) registerBundleFonts();
    // A face that is not registered gives an empty name, which regular(), bold() and display()
    // take as the sign to use a system font.
    const auto family = [](std::string_view postScriptName) {
        const auto face = bundleFace(postScriptName);
        return face ? face->family : QString();
    };
    return {family(Font::textFace), family(Font::boldFace), family(Font::titleFace)};
}

LyricSheetRenderer::LyricSheetRenderer(Faces faces) : faces_(std::move(faces)) {}

LyricSheetRenderer::Face LyricSheetRenderer::regular(double size, double kerning) const {
    return Face(faces_.regular.isEmpty() ? systemFont(QFontDatabase::FixedFont, false)
                                         : QFont(faces_.regular),
                size, kerning);
}

// Chord lines are set in this face above words set in regular(), so both fall back on the fixed
// font: with unequal advances the chords would drift away from their syllables.
LyricSheetRenderer::Face LyricSheetRenderer::bold(double size, double kerning) const {
    return Face(
        faces_.bold.isEmpty() ? systemFont(QFontDatabase::FixedFont, true) : QFont(faces_.bold),
        size, kerning);
}

LyricSheetRenderer::Face LyricSheetRenderer::display(double size, double kerning) const {
    // Without Anton a bold sans-serif stands in.
    return Face(faces_.display.isEmpty() ? systemFont(QFontDatabase::GeneralFont, true)
                                         : QFont(faces_.display),
                size, kerning);
}

int LyricSheetRenderer::columns(double advance) {
    // Written as a negation so that NaN is caught along with zero and negative advances. An
    // advance of 6.6 points gives 504 / 6.6 = 76.4, cut to 76, the same count as is used when
    // there is no advance to divide by.
    if (!(advance > 0)) return 76;
    return static_cast<int>(fullWidth / advance);
}

LyricSheetLayout::Metrics LyricSheetRenderer::metrics() const {
    LyricSheetLayout::Metrics metrics;
    // One "M" speaks for every character, which holds in a face of even advances. The size has to
    // stay the one drawItem() uses for words and chords, or the counted columns no longer match
    // the drawn lines.
    metrics.columns = columns(regular(11).width(QStringLiteral("M")));
    return metrics;
}

double LyricSheetRenderer::titleSize(const std::function<double(double)>& widthAt, double room) {
    // Goes down from 44 in steps of 2 and stops at 22 even if the title is still too wide;
    // drawHeader() then cuts it with an ellipsis. For a title 10 times as wide as its size and a
    // room of 404, 44 gives 440, 42 gives 420 and 40 gives 400, so 40 is returned.
    double size = 44;
    while (widthAt(size) > room) {
        size -= 2;
        if (size <= 22) break;
    }
    return size;
}

int LyricSheetRenderer::baseFret(const ChordShape& shape) {
    std::optional<int> lowest, highest;
    for (const auto& fret : shape.frets)
        if (fret && *fret > 0) {
            lowest = std::min(lowest.value_or(*fret), *fret);
            highest = std::max(highest.value_or(*fret), *fret);
        }
    // Open and muted strings were left out above. Frets 3 5 5 4 3 3 give lowest 3 and highest 5,
    // so the diagram starts at fret 3; with lowest 3 and highest 4 it starts at fret 1, where four
    // rows still hold the shape. `highest` is set whenever `lowest` is, so testing one is enough.
    return lowest && *lowest >= 3 && *highest >= 5 ? *lowest : 1;
}

int LyricSheetRenderer::diagramRows(const ChordShape& shape, int base) {
    int highest = 0;
    for (const auto& fret : shape.frets)
        if (fret && *fret > 0) highest = std::max(highest, *fret);
    // Frets 3 to 5 from base 3 need 5 − 3 + 1 = 3 rows and get the minimum of 4; frets 1 to 5 from
    // base 1 get 5. A shape with no fretted string also gets 4.
    return std::max(highest - base + 1, 4);
}

std::shared_ptr<const ArtImage> LyricSheetRenderer::artImage(
    const std::optional<fs::path>& file) const {
    if (!file) return nullptr;
    QImage thumbnail = QtArtImageLoader::readScaled(*file, artSide);
    if (thumbnail.isNull()) return nullptr;
    // A JPEG of it keeps the PDF small; the thumbnail itself when that fails.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // Stays null unless opening, saving and decoding all succeed, so the one test at the end
    // covers each way the JPEG can fail.
    QImage decoded;
    if (buffer.open(QIODevice::WriteOnly) && thumbnail.save(&buffer, "JPEG", jpegQuality))
        decoded = QImage::fromData(jpeg, "JPEG");
    return std::make_shared<QtArtImage>(decoded.isNull() ? thumbnail : decoded);
}

std::string LyricSheetRenderer::render(const std::vector<Entry>& entries) const {
    const LyricSheetLayout::Metrics metrics = this->metrics();
    // Kept in the order of `entries`, because the song index of a page is used below to find the
    // accent and picture there.
    std::vector<LyricSheetSong> songs;
    for (const Entry& entry : entries)
        songs.push_back(entry.song);
    const std::vector<LyricSheetLayout::Page> pages = LyricSheetLayout::paginate(songs, metrics);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    // An empty string means that no PDF could be written; a sheet without songs still gives a
    // document.
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        // The writer and painter live in a scope of their own, so the document is finished before
        // the buffer is closed and its bytes are copied.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Cadrillo"));
        // At 72 dots an inch and with no margins, one painter unit is one point from the page's
        // corner, so the layout's numbers need no scaling.
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(metrics.pageWidth, metrics.pageHeight), QPageSize::Point),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) return {};
        painter.setRenderHint(QPainter::Antialiasing);
        // A sheet of no songs is one blank page: poppler's tools and Acrobat refuse a
        // document of none ("Invalid page count 0"), and QPdfWriter cannot write one.
        const std::size_t count = std::max<std::size_t>(pages.size(), 1);
        for (std::size_t p = 0; p < count; ++p) {
            // The writer starts with its first page already open.
            if (p > 0) writer.newPage();
            painter.fillRect(QRectF(0, 0, metrics.pageWidth, metrics.pageHeight),
                             toQColor(LyricSheetPalette::paper()));
            if (p < pages.size()) {
                const auto& page = pages[p];
                // A negative index becomes a very large one in this cast, so the single comparison
                // below keeps out both ends.
                const auto song = static_cast<std::size_t>(page.song);
                for (const auto& item : page.items)
                    if (song < entries.size()) drawItem(painter, item, entries[song], metrics);
            }
            drawFooter(painter, metrics);
        }
        painter.end();
    }
    buffer.close();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// One line of text with its baseline at (x, y) in layout points; fitted to `width` when
// one is given, ending in "…" where it had to be cut.
void drawLine(QPainter& painter, const QString& text, const LyricSheetRenderer::Face& face,
              const QColor& color, double x, double baseline,
              const LyricSheetLayout::Metrics& metrics,
              std::optional<double> width = std::nullopt) {
    // The flip to the painter's y happens here, so callers pass the baseline in layout points and
    // do not call down() themselves.
    face.draw(painter, width ? face.fitted(text, *width) : text, color,
              QPointF(x, down(baseline, metrics)));
}

}  // namespace

void LyricSheetRenderer::drawItem(QPainter& painter, const LyricSheetLayout::Item& item,
                                  const Entry& entry,
                                  const LyricSheetLayout::Metrics& metrics) const {
    using Tag = LyricSheetLayout::Kind::Tag;
    const double margin = metrics.margin;
    // An item gives the top edge of its line while text is drawn from its baseline, so the text
    // kinds subtract the ascent of their face.
    switch (item.kind.tag) {
        case Tag::header:
            drawHeader(painter, item.top, entry, metrics);
            break;
        case Tag::diagrams:
            for (int i = item.kind.firstShape; i < item.kind.endShape; ++i) {
                // An index outside the song's shapes is skipped and its place stays empty. Places
                // count from firstShape: in a row starting at shape 8, shape 10 stands two diagram
                // widths from the margin.
                if (i < 0 || static_cast<std::size_t>(i) >= entry.song.shapes.size()) continue;
                const auto& shape = entry.song.shapes[static_cast<std::size_t>(i)];
                drawDiagram(painter, shape.name, shape.shape, entry.accent,
                            margin + metrics.diagramWidth * (i - item.kind.firstShape), item.top,
                            metrics);
            }
            break;
        case Tag::section: {
            const Face f = display(12, 1.2);
            drawLine(painter, qText(item.kind.text).toUpper(), f, toQColor(titleInk()), margin,
                     item.top - 6 - f.ascent(), metrics);
            break;
        }
        case Tag::chords: {
            const Face f = bold(11);
            drawLine(painter, qText(item.kind.text), f, toQColor(entry.accent), margin,
                     item.top - f.ascent(), metrics);
            break;
        }
        case Tag::words: {
            const Face f = regular(11);
            drawLine(painter, qText(item.kind.text), f, toQColor(bodyInk()), margin,
                     item.top - f.ascent(), metrics);
            break;
        }
        case Tag::continued: {
            const Face f = regular(9);
            drawLine(painter, qText(item.kind.text) + QStringLiteral(", continued"), f,
                     toQColor(mutedInk()), margin, item.top - f.ascent(), metrics);
            break;
        }
        case Tag::rule:
            painter.fillRect(QRectF(margin, down(item.top, metrics), metrics.pageWidth - 2 * margin,
                                    item.top - item.bottom),
                             toQColor(entry.accent));
            break;
    }
}

void LyricSheetRenderer::drawHeader(QPainter& painter, double top, const Entry& entry,
                                    const LyricSheetLayout::Metrics& metrics) const {
    double column = metrics.margin;
    if (entry.art) {
        const QImage image = toQImage(*entry.art);
        if (!image.isNull()) {
            // Filled: the middle square of the picture.
            const int side = std::min(image.width(), image.height());
            // The longer side loses equal parts at both ends: a picture of 350 × 250 is read from
            // x = 50, y = 0 as a square of 250.
            const QRect source((image.width() - side) / 2, (image.height() - side) / 2, side, side);
            painter.drawImage(QRectF(metrics.margin, down(top, metrics), 84, 84), image, source);
            column = metrics.margin + 100;
        }
    }
    // The picture takes 84 points and a gap of 16, so on a page 612 wide with margins of 54 the
    // text has 404 points beside it and 504 without it.
    const double room = metrics.pageWidth - metrics.margin - column;
    // The byline, title and details hang at fixed distances of 4, 20 and 86 points below the top,
    // so leaving one out does not move the others.
    if (!entry.song.byline.empty()) {
        const Face f = bold(9, 1.6);
        drawLine(painter, qText(entry.song.byline), f, toQColor(mutedInk()), column,
                 top - 4 - f.ascent(), metrics, room);
    }
    const QString title = qText(entry.song.title);
    const double size = titleSize([&](double s) { return display(s).width(title); }, room);
    const Face titleFont = display(size);
    drawLine(painter, title, titleFont, toQColor(titleInk()), column, top - 20 - titleFont.ascent(),
             metrics, room);
    if (!entry.song.details.empty()) {
        const Face f = regular(10);
        drawLine(painter, qText(entry.song.details), f, toQColor(mutedInk()), column,
                 top - 86 - f.ascent(), metrics, room);
    }
}

void LyricSheetRenderer::drawDiagram(QPainter& painter, const std::string& name,
                                     const ChordShape& shape, const RGBColor& accent, double x,
                                     double y, const LyricSheetLayout::Metrics& metrics) const {
    const int n = static_cast<int>(shape.frets.size());
    // At least two strings, so the spacing never divides by zero. Six strings stand 46 / 5 = 9.2
    // points apart.
    const int strings = std::max(n, 2);
    const double spacing = 46.0 / (strings - 1);

    const Face nameFont = bold(8.5);
    drawLine(painter, qText(name), nameFont, toQColor(bodyInk()), x, y - nameFont.ascent(), metrics,
             64.0);

    const int base = baseFret(shape);
    const int rows = diagramRows(shape, base);
    const double gy = y - 22;
    const auto line = [&](double x1, double y1, double x2, double y2, double width) {
        QPen pen(toQColor(bodyInk(), 0.7));
        pen.setWidthF(width);
        painter.setPen(pen);
        painter.drawLine(QPointF(x1, down(y1, metrics)), QPointF(x2, down(y2, metrics)));
    };
    for (int k = 0; k < strings; ++k)
        line(x + k * spacing, gy, x + k * spacing, gy - 44, 0.6);
    // A thick top line is the nut. A diagram that starts higher up the neck gets a thin one, with
    // its first fret written beside it.
    line(x, gy, x + 46, gy, base == 1 ? 2 : 0.6);
    for (int j = 1; j <= rows; ++j)
        line(x, gy - j * 44.0 / rows, x + 46, gy - j * 44.0 / rows, 0.6);

    const Face small = regular(7);
    if (base >= 2)
        drawLine(painter, QString::number(base) + QStringLiteral("fr"), small, toQColor(mutedInk()),
                 x + 49, gy - 2 - small.ascent(), metrics);
    // A shape without strings ends here as a named, empty grid.
    if (n == 0) return;

    for (int k = 0; k < n; ++k) {
        const double sx = x + k * spacing;
        const auto& fret = shape.frets[static_cast<std::size_t>(k)];
        if (!fret) {
            drawLine(painter, QStringLiteral("\u00D7"), small, toQColor(mutedInk()), sx - 2.2,
                     gy + 9 - small.ascent(), metrics);
        } else if (*fret == 0) {
            QPen pen(toQColor(bodyInk()));
            pen.setWidthF(0.6);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The circle is 4 points across and centred on the string; its upper edge lies at gy +
            // 6, which leaves 2 points between it and the grid.
            painter.drawEllipse(QRectF(sx - 2, down(gy + 2 + 4, metrics), 4, 4));
        } else {
            // The half puts the dot in the middle of its row. Fret 5 from base 3 gives p = 2.5,
            // and with 4 rows of 11 points the centre lies 27.5 points below the top line.
            const double p = *fret - base + 0.5;
            if (p < rows) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(toQColor(accent));
                const double centre = gy - p * 44.0 / rows;
                painter.drawEllipse(QRectF(sx - 3, down(centre + 3, metrics), 6, 6));
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
}

void LyricSheetRenderer::drawFooter(QPainter& painter,
                                    const LyricSheetLayout::Metrics& metrics) const {
    // The top of the line lies 36 points above the page's bottom edge. The text starts 32 points
    // left of the right margin and is not measured, so a longer word would need a larger number.
    const Face f = regular(7.5);
    drawLine(painter, QStringLiteral("Cadrillo"), f, toQColor(mutedInk()),
             metrics.pageWidth - metrics.margin - 32, 36 - f.ascent(), metrics);
}

}  // namespace cadrillo
