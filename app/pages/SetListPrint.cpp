/*
 * Lays out a set list as a single PDF page, working from top to bottom with one running y
 * position. The entries are first flattened into numbered lines, because their count sets the type
 * size and, through it, the spacing of the whole page. Titles and keys come from the library when
 * a song is found there, otherwise the entry's own title is used. The PDF is written into memory,
 * and its page box is then passed through exactMediaBox. Failure to open the buffer or to begin or
 * end painting gives no result.
 */
#include "app/pages/SetListPrint.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/export/PdfMediaBox.h"
#include "app/kit/BundledFonts.h"
#include "app/library/LibrarySetLists.h"
#include "core/score/ScorePrint.h"

namespace cadrillo {

namespace {

constexpr double padding = 40;
constexpr double titleSize = 30;
constexpr double dateSize = 14;
constexpr double headerGap = 8;
constexpr double songSpacing = 12;
constexpr double breakSpacing = 8;
constexpr double ruleHeight = 1.5;

QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Points into the caller's list, so it is valid only while that list stays alive and unchanged.
struct Line {
    const SetList::Entry* entry;
    int number;  // of a song; 0 for a break
};

// Draws text whose first baseline lies at `baseline`, elided to the width.
void drawText(QPainter& painter, const QFont& font, double x, double baseline, double width,
              const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // A negative width, possible when the room beside other text runs out, counts as zero.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(width, 0.0));
    double left = x;
    // Measures the elided text, not the original, so the visible end meets the right edge.
    if (alignment & Qt::AlignRight) left = x + width - metrics.horizontalAdvance(shown);
    painter.drawText(QPointF(left, baseline), shown);
}

}  // namespace

// The size falls as 347.2 / rows between its two limits: 11 rows give about 31.6 points, 21 give
// about 16.5. Zero rows count as one, which avoids dividing by zero and gives 34.
double SetListPrint::typeSize(std::size_t rows) {
    const double count = static_cast<double>(std::max<std::size_t>(rows, 1));
    return std::min(std::max(560 / count * 0.62, 16.0), 34.0);
}

std::optional<QByteArray> setListPDF(const SetList& list, const LibrarySetLists& setLists,
                                     const std::optional<QString>& region) {
    // Kept in a named variable because the string_view handed to the paper refers to its
    // characters.
    std::optional<std::string> regionCode;
    if (region) regionCode = region->toStdString();
    const ScorePrint::Paper paper(regionCode ? std::optional<std::string_view>(*regionCode)
                                             : std::nullopt);

    // Only songs advance the number, so song, break, song becomes 1, 0, 2. An entry of neither
    // kind gets no line and doesn't count towards the type size.
    std::vector<Line> lines;
    int songs = 0;
    for (const SetList::Entry& entry : list.entries) {
        if (std::holds_alternative<SetListSong>(entry))
            lines.push_back({&entry, ++songs});
        else if (std::holds_alternative<SetList::Divider>(entry))
            lines.push_back({&entry, 0});
    }
    const double s = SetListPrint::typeSize(lines.size());
    const double spacing = 0.35 * s;
    const double width = paper.width - 2 * padding;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        // The inner scope destroys the painter and then the writer before the buffer's bytes are
        // moved out below.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Cadrillo"));
        setPointPages(writer, paper.width, paper.height);
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, paper.width, paper.height), Qt::white);
        painter.setPen(Qt::black);

        double y = padding;
        const QFont title = Font::title(titleSize);
        const QFontMetricsF titleMetrics(title);
        drawText(painter, title, padding, y + titleMetrics.ascent(), width, qText(list.title));
        y += titleMetrics.height() + spacing;

        QStringList dateAndPlace;
        for (const std::string* part : {&list.date, &list.place})
            if (!part->empty()) dateAndPlace << qText(*part);
        // With both date and place empty the line takes no height, and with one of them there is
        // no separator.
        if (!dateAndPlace.isEmpty()) {
            const QFont font = systemFont(dateSize);
            const QFontMetricsF metrics(font);
            drawText(painter, font, padding, y + metrics.ascent(), width,
                     dateAndPlace.join(QStringLiteral(" \u00B7 ")));
            y += metrics.height() + spacing;
        }
        y += headerGap + spacing;

        const QFont number = systemFont(0.7 * s, QFont::Bold);
        const QFont songTitle = systemFont(s, QFont::Bold);
        const QFont key = systemFont(0.6 * s);
        const QFont breakText = systemFont(0.6 * s, QFont::DemiBold);
        const QFontMetricsF numberMetrics(number), titleLine(songTitle), keyMetrics(key),
            breakMetrics(breakText);
        // Twice the number's own type size. Numbers are right-aligned in this column, so 9 and 10
        // end at the same place.
        const double numberWidth = 1.4 * s;
        for (const Line& line : lines) {
            // The number doubles as the kind of entry: std::get would throw if a break ever
            // carried a number above 0.
            if (line.number > 0) {
                const auto& entry = std::get<SetListSong>(*line.entry);
                // A song not found in the library still prints, under the title stored in the
                // entry and without a key.
                const SongNode* song = setLists.song(entry);
                const QString name = qText(song ? song->meta.title : entry.title);
                const QString keyText = song && song->meta.key ? qText(*song->meta.key) : QString();
                // One baseline for the three texts, under the tallest of them.
                const double ascent = std::max({numberMetrics.ascent(), titleLine.ascent(),
                                                keyText.isEmpty() ? 0.0 : keyMetrics.ascent()});
                const double descent = std::max({numberMetrics.descent(), titleLine.descent(),
                                                 keyText.isEmpty() ? 0.0 : keyMetrics.descent()});
                const double baseline = y + ascent;
                drawText(painter, number, padding, baseline, numberWidth,
                         QString::number(line.number), Qt::AlignRight);
                double x = padding + numberWidth + songSpacing;
                // Includes the gap before the key, so a long title is elided early enough to leave
                // room for both.
                const double keyWidth =
                    keyText.isEmpty() ? 0 : keyMetrics.horizontalAdvance(keyText) + songSpacing;
                // A short title takes just its own width, so the key follows it directly instead
                // of standing at the right margin.
                const double titleWidth =
                    std::min(titleLine.horizontalAdvance(name), padding + width - x - keyWidth);
                drawText(painter, songTitle, x, baseline, titleWidth, name);
                x += titleWidth + songSpacing;
                if (!keyText.isEmpty()) drawText(painter, key, x, baseline, keyWidth, keyText);
                y += ascent + descent + spacing;
            } else {
                const QString text = qText(std::get<SetList::Divider>(*line.entry).label);
                const double textWidth =
                    std::min(breakMetrics.horizontalAdvance(text), width - 2 * breakSpacing);
                // The two rules share what the text and its two gaps leave: with a width of 515
                // and text of 100, each is (515 - 100 - 16) / 2 = 199.5 long. An empty label
                // leaves a gap of 16 between them.
                const double rule = (width - textWidth - 2 * breakSpacing) / 2;
                const double height = breakMetrics.height();
                const double middle = y + height / 2;
                painter.fillRect(QRectF(padding, middle - ruleHeight / 2, rule, ruleHeight),
                                 Qt::black);
                drawText(painter, breakText, padding + rule + breakSpacing,
                         y + breakMetrics.ascent(), textWidth, text);
                painter.fillRect(
                    QRectF(padding + width - rule, middle - ruleHeight / 2, rule, ruleHeight),
                    Qt::black);
                y += height + spacing;
            }
        }
        // Ending the painting completes the PDF in the buffer, so it has to succeed before the
        // bytes are used.
        if (!painter.end()) return std::nullopt;
    }
    return exactMediaBox(std::move(bytes), paper.width, paper.height);
}

}  // namespace cadrillo
