/*
 * Wraps items greedily: rows() splits the sizes into rows, and measure() adds those rows up. The
 * height for a width, the size hints and the final placement all go through rows() with the same
 * spacing, so the height promised for a width is the one the placement uses. Rows hold indices
 * into items_, not the items themselves.
 */
#include "app/kit/FlowRow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace cadrillo {

std::vector<FlowRow::Row> FlowRow::rows(const std::vector<QSizeF>& sizes, double maxWidth,
                                        double spacing) {
    // Starts with one empty row, so back() is valid from the first item on, and no items give one
    // row of zero size.
    std::vector<Row> result(1);
    for (int index = 0; index < static_cast<int>(sizes.size()); ++index) {
        const QSizeF& size = sizes[static_cast<std::size_t>(index)];
        // With a maximum of 100 and a spacing of 10, widths 40 and 50 share a row, as 40 + 10 + 50
        // is exactly 100; a following 30 would make 140 and wraps. The check for an empty row
        // keeps an overwide first item from leaving a blank row above it.
        if (!result.back().indices.empty() &&
            result.back().width + spacing + size.width() > maxWidth)
            result.emplace_back();
        Row& row = result.back();
        if (!row.indices.empty()) row.width += spacing;
        row.indices.push_back(index);
        row.width += size.width();
        row.height = std::max(row.height, size.height());
    }
    return result;
}

QSizeF FlowRow::measure(const std::vector<Row>& rows, double spacing) {
    double width = 0;
    double height = 0;
    for (const Row& row : rows) {
        width = std::max(width, row.width);
        height += row.height;
    }
    // The size is unsigned, so subtracting 1 from an empty list would wrap round to a huge number.
    if (!rows.empty()) height += spacing * static_cast<double>(rows.size() - 1);
    return {width, height};
}

FlowRow::FlowRow(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    // The size and placement sums don't read the margins, so they are set to zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    // takeAt() returns null once the list is empty, which ends the loop. The layout owns its
    // items, not the widgets they hold.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// An empty item, such as a hidden widget, still gets an entry of zero size, so the indices keep
// matching items_.
std::vector<QSizeF> FlowRow::itemSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_)
        sizes.push_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowRow::heightForWidth(int width) const {
    return static_cast<int>(
        std::ceil(measure(rows(itemSizes(), width, spacing_), spacing_).height()));
}

QSize FlowRow::sizeHint() const {
    // Unbounded: one row.
    const QSizeF size =
        measure(rows(itemSizes(), std::numeric_limits<double>::infinity(), spacing_), spacing_);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize FlowRow::minimumSize() const {
    int width = 0;
    for (const QSizeF& size : itemSizes())
        width = std::max(width, static_cast<int>(std::ceil(size.width())));
    return {width, heightForWidth(width)};
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto sizes = itemSizes();
    double y = rect.y();
    for (const Row& row : rows(sizes, rect.width(), spacing_)) {
        double x = rect.x();
        for (int index : row.indices) {
            const QSizeF& size = sizes[static_cast<std::size_t>(index)];
            // Only the drawn position is rounded; x keeps its fraction so errors don't add up.
            // Widths of 10 with a spacing of 2.5 start at 0, 12.5 and 25, placed at 0, 13 and 25.
            items_.at(index)->setGeometry(QRect(static_cast<int>(std::round(x)),
                                                static_cast<int>(std::round(y)),
                                                static_cast<int>(std::ceil(size.width())),
                                                static_cast<int>(std::ceil(size.height()))));
            x += size.width() + spacing_;
        }
        y += row.height + spacing_;
    }
}

}  // namespace cadrillo
