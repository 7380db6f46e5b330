/*
 * Wraps sized items into rows the way text wraps, for measuring and for placing alike. rows()
 * alone decides where a row breaks; sizeThatFits() totals its rows for sizeHint() and
 * heightForWidth(), and setGeometry() walks the same rows to position the items. Both sides read
 * the items' size hints afresh and apply one break rule, so the height reported for a width
 * matches the rows placed in it as long as the hints stay the same. The layout owns its items
 * until takeAt() hands one out.
 */
#include "app/follow/views/WordFlow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo {

WordFlow::WordFlow(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WordFlow::~WordFlow() {
    for (QLayoutItem* item : items_)
        delete item;
}

std::vector<WordFlow::Row> WordFlow::rows(const std::vector<QSizeF>& sizes, double width,
                                          double spacing) {
    std::vector<Row> out;
    Row open;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF& size = sizes[i];
        // The comparison is strict, so an exact fit stays: two items of 50 with spacing 9 share a
        // width of 109 but not 108.
        if (!open.items.empty() && spacing + open.width + size.width() > width) {
            out.push_back(std::move(open));
            // The moved-from row is replaced, so its width and height start from zero again.
            open = Row{};
        }
        open.width += size.width() + (open.items.empty() ? 0 : spacing);
        open.height = std::max(open.height, size.height());
        open.items.push_back(i);
    }
    if (!open.items.empty()) out.push_back(std::move(open));
    return out;
}

QSizeF WordFlow::sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width,
                              double spacing, double lineSpacing) {
    // With no width proposed, the limit is infinite and everything lands in one row.
    const auto made = rows(sizes, width.value_or(std::numeric_limits<double>::infinity()), spacing);
    if (made.empty()) return {width ? std::min(*width, 0.0) : 0.0, 0.0};
    double widest = 0;
    double height = lineSpacing * static_cast<double>(made.size() - 1);
    for (const Row& row : made) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // Capped at the proposal even when a single item is wider and sticks out.
    return {width ? std::min(*width, widest) : widest, height};
}

void WordFlow::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* WordFlow::itemAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

QLayoutItem* WordFlow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    // The item leaves the list undeleted, so the caller now has to delete it.
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

std::vector<QSizeF> WordFlow::idealSizes() const {
    std::vector<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (const QLayoutItem* item : items_)
        sizes.emplace_back(item->sizeHint());
    return sizes;
}

QSize WordFlow::sizeHint() const {
    const QSizeF size = sizeThatFits(idealSizes(), std::nullopt, spacing_, lineSpacing_);
    // Rounded up so that a fraction of a point is not cut off.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize WordFlow::minimumSize() const {
    // Items are never shrunk: a narrower row lets a wide one stand out past the edge.
    return {0, 0};
}

int WordFlow::heightForWidth(int width) const {
    const QSizeF size = sizeThatFits(idealSizes(), width, spacing_, lineSpacing_);
    return static_cast<int>(std::ceil(size.height()));
}

void WordFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QSizeF> sizes = idealSizes();
    double y = rect.top();
    for (const Row& row : rows(sizes, rect.width(), spacing_)) {
        double x = rect.left();
        for (const std::size_t i : row.items) {
            const QSizeF& size = sizes[i];
            // Shorter items are pushed down to the row's bottom: height 20 in a row of 30 starts
            // 10 lower.
            items_[i]->setGeometry(
                QRect(static_cast<int>(std::lround(x)),
                      static_cast<int>(std::lround(y + row.height - size.height())),
                      static_cast<int>(size.width()), static_cast<int>(size.height())));
            x += size.width() + spacing_;
        }
        y += row.height + lineSpacing_;
    }
}

}  // namespace cadrillo
