/*
 * Places child tiles in rows, taking the column count from the width and each row's height from
 * its tallest tile. columnsFor settles the count both for heightForWidth, which reports how tall
 * the grid gets, and for resizeEvent, which sets the tiles' geometry. Those two walk tiles_ row by
 * row in the same way and must stay in step, or the height asked for would not fit the rows
 * placed.
 */
#include "app/pages/AlbumGrid.h"

#include <algorithm>

namespace cadrillo {

AlbumGrid::AlbumGrid(int minimumColumn, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent),
      minimumColumn_(minimumColumn),
      columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AlbumGrid::addTile(QWidget* tile) {
    tile->setParent(this);
    tiles_.push_back(tile);
    updateGeometry();
}

int AlbumGrid::columnsFor(int width) const {
    // n columns have n - 1 gaps, so one spacing is added to the width: with a minimum of 200 and
    // gaps of 20, 640 gives 660 / 220 = 3 columns and 639 gives 2.
    return std::max(1, (width + columnSpacing_) / (minimumColumn_ + columnSpacing_));
}

int AlbumGrid::heightForWidth(int width) const {
    if (tiles_.empty()) return 0;
    const int columns = columnsFor(width);
    int height = 0;
    for (std::size_t start = 0; start < tiles_.size(); start += static_cast<std::size_t>(columns)) {
        int rowHeight = 0;
        for (std::size_t i = start;
             i < std::min(tiles_.size(), start + static_cast<std::size_t>(columns)); ++i)
            rowHeight = std::max(rowHeight, tiles_[i]->sizeHint().height());
        height += rowHeight + (start > 0 ? rowSpacing_ : 0);
    }
    return height;
}

QSize AlbumGrid::sizeHint() const {
    const int width = std::max(minimumColumn_, this->width());
    return {width, heightForWidth(width)};
}

QSize AlbumGrid::minimumSizeHint() const {
    return {minimumColumn_, heightForWidth(minimumColumn_)};
}

void AlbumGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    // The division drops the remainder, so up to columns - 1 pixels stay free at the right.
    const int columnWidth = (width() - columnSpacing_ * (columns - 1)) / columns;
    int y = 0;
    for (std::size_t start = 0; start < tiles_.size(); start += static_cast<std::size_t>(columns)) {
        int rowHeight = 0;
        const std::size_t end = std::min(tiles_.size(), start + static_cast<std::size_t>(columns));
        for (std::size_t i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, tiles_[i]->sizeHint().height());
        for (std::size_t i = start; i < end; ++i) {
            const int x = static_cast<int>(i - start) * (columnWidth + columnSpacing_);
            tiles_[i]->setGeometry(x, y, columnWidth, rowHeight);
        }
        y += rowHeight + rowSpacing_;
    }
}

}  // namespace cadrillo
