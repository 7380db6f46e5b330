/*
 * Lays out up to two widgets, the leading at index 0 and the trailing at index 1, side by side or
 * stacked. hint() supplies the sizes, and fitsOneLine() picks the shape from them.
 * heightForWidth() and setGeometry() both ask it, so the height promised for a width is the one
 * the placement uses.
 */
#include "app/kit/LeadAndTrailingLine.h"

#include <QWidget>

#include <algorithm>

namespace cadrillo {

LeadAndTrailingLine::LeadAndTrailingLine(QWidget* lead, QWidget* trailing, int spacing,
                                         QWidget* parent)
    : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
    addChildWidget(lead);
    // The order of insertion gives the roles: the methods below read index 0 as leading and 1 as
    // trailing.
    items_.push_back(new QWidgetItem(lead));
    if (trailing) {
        addChildWidget(trailing);
        items_.push_back(new QWidgetItem(trailing));
    }
}

// QLayout leaves its items to the subclass. Deleting a QWidgetItem leaves its widget alone.
LeadAndTrailingLine::~LeadAndTrailingLine() {
    for (QLayoutItem* item : items_)
        delete item;
}

void LeadAndTrailingLine::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* LeadAndTrailingLine::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The caller owns the item returned. Taking index 0 moves the trailing item into the leading role.
QLayoutItem* LeadAndTrailingLine::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// A hidden widget's item is empty and counts as absent, so it claims no width, gap or second line.
QSize LeadAndTrailingLine::hint(int index) const {
    QLayoutItem* item = itemAt(index);
    return item && !item->isEmpty() ? item->sizeHint() : QSize();
}

// With widths 200 and 80 and a spacing of 10, 290 still fits and 289 does not.
bool LeadAndTrailingLine::fitsOneLine(int width) const {
    const QSize trail = hint(1);
    return trail.isEmpty() || hint(0).width() + gap_ + trail.width() <= width;
}

// Heights of 20 and 30 give 30 on one line, and 20 + 6 + 30 = 56 on two.
int LeadAndTrailingLine::heightForWidth(int width) const {
    const QSize lead = hint(0), trail = hint(1);
    if (fitsOneLine(width)) return std::max(lead.height(), trail.height());
    return lead.height() + lineGap + trail.height();
}

QSize LeadAndTrailingLine::sizeHint() const {
    const QSize lead = hint(0), trail = hint(1);
    const int gap = trail.isEmpty() ? 0 : gap_;
    return {lead.width() + gap + trail.width(), std::max(lead.height(), trail.height())};
}

// As narrow as the wider widget alone, with the height the stacked form then needs.
QSize LeadAndTrailingLine::minimumSize() const {
    const int width = std::max(hint(0).width(), hint(1).width());
    return {width, heightForWidth(width)};
}

void LeadAndTrailingLine::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QSize lead = hint(0), trail = hint(1);
    if (fitsOneLine(rect.width())) {
        const int height = std::max(lead.height(), trail.height());
        place(0, QRect(rect.left(), rect.top() + (height - lead.height()) / 2,
                       rect.width() - (trail.isEmpty() ? 0 : trail.width() + gap_), lead.height()));
        // QRect::right() is left + width - 1, hence the + 1 to reach the true edge.
        place(1, QRect(rect.right() + 1 - trail.width(), rect.top() + (height - trail.height()) / 2,
                       trail.width(), trail.height()));
        return;
    }
    place(0, QRect(rect.left(), rect.top(), rect.width(), lead.height()));
    // Capped at the line's width, or a wide trailing widget would stick out past the leading edge.
    const int width = std::min(trail.width(), rect.width());
    place(1, QRect(rect.right() + 1 - width, rect.top() + lead.height() + lineGap, width,
                   trail.height()));
}

void LeadAndTrailingLine::place(int index, const QRect& rect) {
    if (QLayoutItem* item = itemAt(index)) item->setGeometry(rect);
}

}  // namespace cadrillo
