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

    // 0 hidden … 1 fully shown: the menu fades in as it grows from 0.92 of its size, anchored
    // at its top-left corner.
    double appearance() const { return appearance_; }
    void setAppearance(double appearance);
    // Eases in; the menu takes the pointer at once.
    void appear();
    // Eases out, then the menu deletes itself; it no longer takes the pointer.
    void disappear();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    RollController& roll_;
    double appearance_ = 1;
};

}  // namespace cadrillo
