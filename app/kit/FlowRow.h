#pragma once

// Lines its items up left to right and wraps them onto further rows when the width runs
// out; every row starts at the left edge and its items hang from the row's top.

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <limits>
#include <vector>

namespace cadrillo {

class FlowRow : public QLayout {
    Q_OBJECT

  public:
    struct Row {
        std::vector<int> indices;
        double width = 0;
        double height = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    // The rows for items of these ideal sizes within `maxWidth`: an item goes on the
    // current row while the row's width, the spacing and its own width stay within
    // `maxWidth`; an item wider than that gets a row of its own.
    static std::vector<Row> rows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);
    // The size the rows need: the widest row by the rows' heights and the gaps between.
    static QSizeF measure(const std::vector<Row>& rows, double spacing);

    explicit FlowRow(double spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    double rowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    std::vector<QSizeF> itemSizes() const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace cadrillo
