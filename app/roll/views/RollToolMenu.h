#pragma once

// The floating tool menu the T key opens over the grid: one row per tool with its symbol,
// title and key letter, the current tool highlighted. Choosing a row chooses that tool,
// which closes the menu.

#include <QWidget>

namespace cadrillo {

class RollController;
enum class RollTool;

class RollToolMenu : public QWidget {
    Q_OBJECT

  public:
    static constexpr int menuWidth = 190;
    static constexpr int rowHeight = 25;
    static constexpr int padding = 6;

    RollToolMenu(RollController& roll, QWidget* parent = nullptr);

    // The row's rectangle, in the menu.
    static QRect rowRect(RollTool tool);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    RollController& roll_;
};

}  // namespace cadrillo
