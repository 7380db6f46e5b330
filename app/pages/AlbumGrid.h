#pragma once

// Tiles in as many columns of at least the given width as fit, rows and columns apart by
// the spacings; the columns share the width left.

#include <QWidget>

#include <vector>

namespace cadrillo {

class AlbumGrid : public QWidget {
    Q_OBJECT

  public:
    AlbumGrid(int minimumColumn, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

    void addTile(QWidget* tile);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int minimumColumn_;
    int columnSpacing_;
    int rowSpacing_;
    std::vector<QWidget*> tiles_;
};

}  // namespace cadrillo
