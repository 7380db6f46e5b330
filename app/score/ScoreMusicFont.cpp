/*
 * Draws single music symbols from the bundled font. The constructor loads the font from bytes
 * shared by the whole process, glyph() turns a code point into a glyph index and remembers it, and
 * draw() paints that glyph. Index 0 stands for a missing glyph or font, and draw() then paints
 * nothing.
 */
#include "app/score/ScoreMusicFont.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainter>

#include "app/base/AppBundle.h"

namespace cadrillo {

namespace {

// The font file, read once for the process.
const QByteArray& fontData() {
    // A missing or unreadable file gives empty data, which is kept as well: the file is not tried
    // again.
    static const QByteArray data = [] {
        const auto resources = AppBundle::resourcesFolder();
        if (!resources) return QByteArray();
        QFile file(QString::fromStdString((*resources / "fonts/bravura/bravura.otf").string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

}  // namespace

ScoreMusicFont::ScoreMusicFont(double pixelSize) : font_(fontData(), pixelSize) {}

quint32 ScoreMusicFont::glyph(std::uint32_t codePoint) {
    if (const auto found = glyphs_.constFind(codePoint); found != glyphs_.cend())
        return found.value();
    quint32 id = 0;
    // The font's code points lie in the private-use area: one UTF-16 unit each.
    const QChar unit(static_cast<char16_t>(codePoint & 0xFFFF));
    // Room for one index going in, the number found coming out.
    int count = 1;
    if (!isValid() || !font_.glyphIndexesForChars(&unit, 1, &id, &count) || count != 1) id = 0;
    glyphs_.insert(codePoint, id);
    return id;
}

void ScoreMusicFont::draw(QPainter& painter, const QPointF& origin, std::uint32_t codePoint) {
    const quint32 id = glyph(codePoint);
    if (id == 0) return;
    QGlyphRun run;
    run.setRawFont(font_);
    run.setGlyphIndexes({id});
    run.setPositions({QPointF(0, 0)});
    painter.drawGlyphRun(origin, run);
}

}  // namespace cadrillo
