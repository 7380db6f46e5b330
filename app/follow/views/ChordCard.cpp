/*
 * Builds one card from top to bottom: the "NOW" label, then a fret diagram or, when there is no
 * shape to draw, a label with the chord's name. The constructor settles the picture through
 * shapeFor and caption. After that setNow just recolours the label, and inkLeft measures from
 * whichever picture was chosen.
 */
#include "app/follow/views/ChordCard.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/songtools/views/ChordDiagram.h"

namespace cadrillo {

ChordCard::ChordCard(const ChordSpan& span, const ChordShapesDocument& shapes, const QColor& ink,
                     const QColor& faint, bool isNow, double width, QWidget* parent)
    : QWidget(parent), faint_(faint), pictureWidth_(width) {
    // Clicks pass through the card to the widget behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(static_cast<int>(std::lround(width + margin)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    now_ = new QLabel("NOW");
    now_->setFont(Font::text(9, Font::bold));
    now_->setAlignment(Qt::AlignCenter);
    column->addWidget(now_, 0, Qt::AlignHCenter);

    const QString name = QString::fromStdString(span.chord);
    if (const auto shape = shapeFor(span, shapes)) {
        picture_ =
            new ChordDiagram(name, *shape, shapes.capo, caption(span.chord, shapes.capo), width);
    } else {
        auto* label = new QLabel(name);
        label->setFont(Font::text(Font::callout, Font::bold));
        label->setAlignment(Qt::AlignCenter);
        // At a width of 54 the name gets 54 by 82 pixels (54 * 1.15 + 20 = 82.1).
        label->setFixedSize(static_cast<int>(std::lround(width)),
                            static_cast<int>(std::lround(width * 1.15 + 20)));
        Color::setTextColor(label, ink);
        picture_ = label;
    }
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setNow(isNow);
}

std::optional<ChordShape> ChordCard::shapeFor(const ChordSpan& span,
                                              const ChordShapesDocument& shapes) {
    // A shape that does not parse is passed over, and the song's entries are tried by name.
    if (span.shape)
        if (auto own = ChordShape::parse(*span.shape)) return own;
    for (const auto& entry : shapes.entries())
        if (entry.name == span.chord) return entry.shape;
    return std::nullopt;
}

std::optional<QString> ChordCard::caption(const std::string& chord, int capo) {
    const auto shape = capoShapeName(chord, capo);
    if (!shape) return std::nullopt;
    return QString::fromStdString(*shape) + " shape";
}

double ChordCard::inkLeft() const {
    // The picture stands centred in the card, the name centred in the picture.
    double left = (width() - pictureWidth_) / 2;
    if (const auto* name = qobject_cast<const QLabel*>(picture_)) {
        const double text = QFontMetricsF(name->font()).horizontalAdvance(name->text());
        // In a card 68 wide with a picture of 54, left is 7; a name 20 wide adds (54 - 20) / 2 =
        // 17, giving 24. A name wider than its label adds nothing.
        left += std::max(0.0, (pictureWidth_ - text) / 2);
    }
    return left;
}

void ChordCard::setNow(bool isNow) {
    isNow_ = isNow;
    // The label keeps its room when it is not shown.
    QColor color = faint_;
    // Made transparent rather than hidden, since a layout gives a hidden widget no room. The
    // colour starts from faint_ on each call, so the zero alpha does not stick.
    if (!isNow) color.setAlpha(0);
    Color::setTextColor(now_, color);
}

}  // namespace cadrillo
