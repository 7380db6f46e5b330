/*
 * Sets a symbol picture before word-wrapped plain text and colours both from one callback. The
 * constructor gives the text its font before it hands applyColor to followTone, because applyColor
 * measures that font to size the symbol.
 */
#include "app/kit/SymbolLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

SymbolLabel::SymbolLabel(std::string symbol, const QString& text, const QFont& font,
                         std::function<QColor()> color, QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      color_(std::move(color)),
      icon_(new QLabel(this)),
      text_(new QLabel(text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    text_->setFont(font);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    icon_->setAlignment(Qt::AlignTop);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    Color::followTone(this, [this] { applyColor(); });
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::applyColor() {
    const QColor color = color_();
    Color::setTextColor(text_, color);
    const QFontMetricsF metrics(text_->font());
    const double side = metrics.ascent();
    // The symbol is as tall as the font's ascent and moves down by half of what is left of the
    // line height. With an ascent of 12 and a height of 16, it is 12 points tall with a top margin
    // of 2.
    icon_->setPixmap(SymbolIcons::symbol(symbol_, side, color, devicePixelRatioF()));
    icon_->setContentsMargins(0, static_cast<int>((metrics.height() - side) / 2), 0, 0);
}

}  // namespace cadrillo
