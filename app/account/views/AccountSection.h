#pragma once

// One titled section of the account sheet: the title in Courier Prime Bold in the
// accent, a divider, then the rows, 12 points apart, with 18 points above the whole.

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace cadrillo {

class AccountSection : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 12;
    static constexpr int topPadding = 18;
    static constexpr double titleSize = 13;

    explicit AccountSection(const QString& title, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    // Adds a row under the earlier ones, at the leading edge unless it stretches.
    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return layout_; }

  private:
    QLabel* title_;
    QVBoxLayout* layout_;
};

// A line in the card stroke colour across the width.
class Divider : public QWidget {
    Q_OBJECT

  public:
    explicit Divider(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cadrillo
