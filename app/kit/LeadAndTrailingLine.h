#pragma once

// One line with a leading widget and a trailing one at the trailing edge; where the width
// holds less than both at their natural widths, the trailing widget goes under the leading
// one, still at the trailing edge, rather than either being squeezed into a part of itself.

#include <QLayout>

#include <vector>

namespace cadrillo {

class LeadAndTrailingLine : public QLayout {
  public:
    static constexpr int lineGap = 6;

    // `trailing` may be none; the line takes both over as children of `parent`.
    LeadAndTrailingLine(QWidget* lead, QWidget* trailing, int spacing, QWidget* parent);
    ~LeadAndTrailingLine() override;

    // Both fit side by side in that width.
    bool fitsOneLine(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    QSize hint(int index) const;
    void place(int index, const QRect& rect);

    int gap_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace cadrillo
