#pragma once

// The music font, Bravura, drawn glyph by glyph through its raw font: a glyph is found by
// its code point, never through text shaping, which would borrow a glyph of another font
// for a code point Bravura lacks. One pass draws at one size and looks each code point
// up once.

#include <QHash>
#include <QRawFont>

#include <cstdint>
#include <utility>

class QPainter;
class QPointF;

namespace cadrillo {

class ScoreMusicFont {
  public:
    // The font at a pixel size (one pixel is one point), for one drawing pass.
    explicit ScoreMusicFont(double pixelSize);
    // The same font as the font database holds it, from its file, which a PDF embeds once:
    // a raw font made from bytes has no file, so a PDF gets each of its glyphs as a path, a
    // copy for every note. The raw font as above when the database can't have it.
    static ScoreMusicFont forPrinting(double pixelSize);

    bool isValid() const { return font_.isValid(); }
    const QRawFont& rawFont() const { return font_; }
    // The glyph id of a code point; 0 when the font has none.
    quint32 glyph(std::uint32_t codePoint);
    // Draws the code point's glyph with its baseline origin at the point; nothing when
    // the font has no glyph for it.
    void draw(QPainter& painter, const QPointF& origin, std::uint32_t codePoint);

  private:
    explicit ScoreMusicFont(QRawFont font) : font_(std::move(font)) {}

    QRawFont font_;
    QHash<std::uint32_t, quint32> glyphs_;
};

}  // namespace cadrillo
