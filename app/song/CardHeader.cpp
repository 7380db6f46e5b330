/*
 * Lays out a title and, behind a stretch, the controls appended in the order of the calls; the
 * title's ink colour is set by a callback handed to Color.
 */
#include "app/song/CardHeader.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/shell/Color.h"

namespace cadrillo {

CardHeader::CardHeader(const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    QFont font = title_->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    Color::followTone(title_, [label = title_] { Color::setTextColor(label, Color::ink()); });
    layout_->addWidget(title_);
    // Added before any control, so the free width falls between the title and them.
    layout_->addStretch(1);
}

void CardHeader::setTitle(const QString& title) {
    title_->setText(title);
}

void CardHeader::addTrailing(QWidget* widget) {
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}

}  // namespace cadrillo
