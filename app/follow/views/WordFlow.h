#pragma once

// Items placed left to right at their ideal sizes and wrapped into rows when the width runs
// out, the items of a row sharing their bottom edge: the words of a synced lyric line.
// Nothing is cached between measuring and placing.

#include <QLayout>
#include <QSizeF>

#include <cstddef>
#include <optional>
#include <vector>

namespace cadrillo {

class WordFlow : public QLayout {
  public:
    struct Row {
        std::vector<std::size_t> items;
        double width = 0;   // the items' widths and the spacing between neighbours
        double height = 0;  // the tallest item
        friend bool operator==(const Row&, const Row&) = default;
    };

    WordFlow(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~WordFlow() override;

    // The rows for items of these sizes in a width; an item that starts a row is always
    // placed, even when it alone is wider.
    static std::vector<Row> rows(const std::vector<QSizeF>& sizes, double width, double spacing);
    // The size of the rows for a proposed width; none proposed means no limit.
    static QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width,
                               double spacing, double lineSpacing);

    double itemSpacing() const { return spacing_; }
    double lineSpacing() const { return lineSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

  private:
    std::vector<QSizeF> idealSizes() const;

    double spacing_;
    double lineSpacing_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace cadrillo
