/*
 * Writes parts one after another into a single PDF held in memory. Each part's engraving is cut
 * into sheets by ScorePrint, and each sheet draws its own rows downwards from the margin by moving
 * the painter's origin. Sheets after a part's first carry a header with the page number, which
 * starts over for each part. A failure to open, begin, add a page or finish gives no result, not a
 * partial file.
 */
#include "app/score/views/ScorePrintout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "app/export/PdfMediaBox.h"
#include "app/score/views/ScoreMusicFont.h"
#include "app/score/views/ScoreRowCanvas.h"

namespace cadrillo {

namespace {

constexpr double headerSize = 9;

void drawHeader(QPainter& painter, const QString& text, double width) {
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(static_cast<int>(headerSize));
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Ends the text at the right edge; drawText takes the baseline, so the ascent puts the top of
    // the letters at the margin.
    painter.drawText(QPointF(width - metrics.horizontalAdvance(text), metrics.ascent()), text);
}

}  // namespace

std::optional<QByteArray> ScorePrintout::pdf(const std::vector<Page>& pages,
                                             const ScorePrint::Paper& paper) {
    QByteArray bytes;
    // Room for the usual page up front: grown a write at a time, the buffer's copies would
    // cost more than the drawing.
    std::size_t systems = 0;
    for (const Page& page : pages)
        systems += page.rows.rows.size();
    // 64 KB and 4 KB more per system, at most 64 MB: ten systems reserve 104 KB. This is only a
    // reserve, and the buffer can still grow.
    bytes.reserve(static_cast<qsizetype>(
        std::min<std::size_t>(64 * 1024 + 4 * 1024 * systems, std::size_t(64) << 20)));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        // The inner block ends the painter, then the writer, before the bytes are moved out below.
        QPdfWriter writer(&buffer);
        setPointPages(writer, paper.width, paper.height);
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        const double width = paper.width - 2 * ScorePrint::margin;
        // The writer opens with a page of its own, so newPage comes only before later sheets. The
        // flag spans all parts; reset for each, it would draw a part's first sheet over the
        // previous part's last.
        bool first = true;
        for (const Page& page : pages) {
            const double sp = page.sp;
            // Made once per part, so its sheets share the glyphs already looked up.
            ScoreMusicFont font = ScoreMusicFont::forPrinting(ScoreRowCanvas::glyphPixelSize(sp));
            const double height = paper.contentHeight(sp);
            const auto sheets = ScorePrint::sheets(page.rows.page, height);
            for (std::size_t k = 0; k < sheets.size(); ++k) {
                if (!first && !writer.newPage()) return std::nullopt;
                first = false;
                painter.fillRect(QRectF(0, 0, paper.width, paper.height), Qt::white);
                painter.save();
                painter.translate(ScorePrint::margin, ScorePrint::margin);
                const ScorePrint::Sheet& sheet = sheets[k];
                std::vector<const ScoreRows::Row*> rows;
                for (const ScoreRows::Row& row : page.rows.rows)
                    if (row.id >= sheet.systems.begin && row.id < sheet.systems.end)
                        rows.push_back(&row);
                if (k > 0) {
                    // The sheet's top lies above its first row to leave room for the header. With
                    // the row at 40 spaces, the sheet at 37 and 5 points a space, the music starts
                    // 15 points down.
                    const double gap = rows.empty() ? 0 : (rows.front()->top - sheet.top) * sp;
                    drawHeader(
                        painter,
                        page.header + QStringLiteral(" \u00B7 page ") + QString::number(k + 1),
                        width);
                    painter.translate(0, gap);
                }
                for (const ScoreRows::Row* row : rows) {
                    ScoreRowCanvas::draw(
                        painter, {*row, page.rows.page.title, page.rows.page.titleY, sp, false},
                        width, &font);
                    // The exact height, not rounded up as on screen, so that rows keep the
                    // distances the sheets were cut by.
                    painter.translate(0, (row->bottom - row->top) * sp);
                }
                // Undoes the margin and all row steps, so the next sheet starts from the paper's
                // corner.
                painter.restore();
            }
        }
        // Ended by hand because the destructor could not report a failure.
        if (!painter.end()) return std::nullopt;
    }
    return exactMediaBox(std::move(bytes), paper.width, paper.height);
}

}  // namespace cadrillo
