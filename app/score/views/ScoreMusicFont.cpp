#include "app/score/views/ScoreMusicFont.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>

#include "app/base/AppBundle.h"

namespace cadrillo {

namespace {

QString fontPath() {
    const auto resources = AppBundle::resourcesFolder();
    if (!resources) return {};
    return QString::fromStdString((*resources / "fonts/bravura/bravura.otf").string());
}

// The font file, read once for the process.
const QByteArray& fontData() {
    static const QByteArray data = [] {
        QFile file(fontPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

// The family the font file was added to the font database under, once for the process;
// empty when it could not be added.
const QString& databaseFamily() {
    static const QString family = [] {
        const QString path = fontPath();
        if (path.isEmpty()) return QString();
        const int id = QFontDatabase::addApplicationFont(path);
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

}  // namespace

ScoreMusicFont::ScoreMusicFont(double pixelSize) : font_(fontData(), pixelSize) {}

ScoreMusicFont ScoreMusicFont::forPrinting(double pixelSize) {
    const QString& family = databaseFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        // Only this family: a missing glyph must stay missing, never come from another.
        font.setStyleStrategy(QFont::NoFontMerging);
        QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && raw.familyName() == family) {
            raw.setPixelSize(pixelSize);
            return ScoreMusicFont(std::move(raw));
        }
    }
    return ScoreMusicFont(pixelSize);
}

quint32 ScoreMusicFont::glyph(std::uint32_t codePoint) {
    if (const auto found = glyphs_.constFind(codePoint); found != glyphs_.cend())
        return found.value();
    quint32 id = 0;
    // The font's code points lie in the private-use area: one UTF-16 unit each.
    const QChar unit(static_cast<char16_t>(codePoint & 0xFFFF));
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
