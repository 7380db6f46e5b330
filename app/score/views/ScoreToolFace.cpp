/*
 * Paints a toolbar button by hand: colours first, then the rounded face, then the content centred
 * on it. Nothing is cached, so a change of selection or page tone only has to ask for a repaint,
 * and the paint reads the current state. The content is fixed at construction, and whether the
 * button looks selected is told from outside.
 */
#include "app/score/views/ScoreToolFace.h"

#include <QPainter>
#include <QPainterPath>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/score/views/ScoreMusicFont.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

namespace {

constexpr double glyphSize = 22;
constexpr double dynamicSize = 17;

}  // namespace

ScoreToolFace::ScoreToolFace(Content content, const QString& help, const QString& label,
                             QWidget* parent)
    : QAbstractButton(parent), content_(std::move(content)) {
    setToolTip(help);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(32, 30);
    // The overload without arguments has to be named, since update() has several.
    connect(&ThemeTone::shared(), &ThemeTone::neutralChanged, this, qOverload<>(&QWidget::update));
}

void ScoreToolFace::setShownSelected(bool selected) {
    // Callers may set the same state on each refresh; only a change costs a repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void ScoreToolFace::paintEvent(QPaintEvent*) {
    const bool neutral = ThemeTone::shared().neutral();
    QColor ink, fill;
    if (selected_) {
        ink = neutral ? QColor::fromRgbF(0.047f, 0.047f, 0.047f)
                      : Color::fromRGB(RGBColor::themeBackground());
        fill = PageAccent::of(this);
    } else {
        ink = neutral ? QColor(236, 236, 236) : Color::fromRGB(RGBColor::themeInk());
        fill = neutral ? QColor(24, 24, 24) : Color::fromRGB(RGBColor::themeSurface());
    }
    // Only the ink fades when disabled, not the face. It must happen before the pen is set and the
    // symbol is rendered, as both take the ink.
    if (!isEnabled()) ink.setAlphaF(0.35f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), 7, 7);
    painter.setClipPath(face);
    painter.fillPath(face, fill);
    painter.setPen(ink);
    const QRectF box(rect());
    switch (content_.kind) {
        case Content::Kind::symbol: {
            const QPixmap picture =
                SymbolIcons::symbol(content_.symbol, 14, ink, devicePixelRatioF());
            // The size is in points, not pixels: at a device ratio of 2, a picture 28 pixels wide
            // counts as 14 and starts at 16 − 7 = 9.
            const QSizeF size = picture.deviceIndependentSize();
            painter.drawPixmap(
                QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2),
                picture);
            break;
        }
        case Content::Kind::glyph:
        case Content::Kind::dynamic: {
            ScoreMusicFont font(content_.kind == Content::Kind::glyph ? glyphSize : dynamicSize);
            const QRawFont& raw = font.rawFont();
            // A missing advance counts as 0.
            const double advance =
                raw.advancesForGlyphIndexes(QList<quint32>{font.glyph(content_.codePoint)})
                    .value(0)
                    .x();
            // Centred as a line of text in the font (its ascent and descent), then moved down.
            const QPointF origin(
                box.center().x() - advance / 2,
                box.center().y() + (raw.ascent() - raw.descent()) / 2 + content_.down);
            // With ascent 20 and descent 10, the baseline lies at 15 + 5 = 20, and at 27 for a
            // glyph moved down 7.
            font.draw(painter, origin, content_.codePoint);
            break;
        }
        case Content::Kind::letter:
            painter.setFont(Font::text(Font::heading, Font::bold));
            painter.drawText(box, Qt::AlignCenter, content_.letter);
            break;
    }
}

}  // namespace cadrillo
