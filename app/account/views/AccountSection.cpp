/*
 * Lays out a titled block as one vertical column: title, divider, then whatever rows are added,
 * all with the same spacing. The divider is a widget one pixel high that paints itself.
 */
#include "app/account/views/AccountSection.h"

#include <QPainter>

#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

AccountSection::AccountSection(const QString& title, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, topPadding, 0, 0);
    layout_->setSpacing(spacing);
    title_ = toneLabel(title, Font::text(titleSize, Font::bold), &Color::defaultAccent);
    title_->setAccessibleDescription(QStringLiteral("heading"));
    layout_->addWidget(title_);
    // Title and divider go in first, so addRow() only has to append.
    layout_->addWidget(new Divider);
}

void AccountSection::addRow(QWidget* row) {
    layout_->addWidget(row);
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Color::followTone(this);
}

void Divider::paintEvent(QPaintEvent*) {
    // The colour is asked for at each paint, so a repaint picks up a changed one.
    QPainter(this).fillRect(rect(), Color::cardStroke());
}

}  // namespace cadrillo
