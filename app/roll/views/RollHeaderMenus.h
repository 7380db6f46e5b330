#pragma once

// What the roll header's menus hold: the snap items with the nudge value picker, and the
// undo history list of its popover.

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QMenu;
class QToolButton;

namespace cadrillo {

class RollController;

namespace RollSnapItems {

struct Division {
    const char* title;
    double step;  // quarter notes
};
inline constexpr std::array<Division, 10> divisions{{
    {"1/1", 4},
    {"1/2", 2},
    {"1/4", 1},
    {"1/8", 0.5},
    {"1/16", 0.25},
    {"1/32", 0.125},
    {"1/64", 0.0625},
    {"1/12", 1.0 / 3},
    {"1/24", 1.0 / 6},
    {"1/48", 1.0 / 12},
}};
// The division whose step is the step, within 1e-9.
const Division* division(double step);

// Snap toggle, modes, divisions, relative snap; then, with `nudge`, the nudge value picker.
void fill(QMenu& menu, RollController& roll, bool nudge);

}  // namespace RollSnapItems

// The undo history: "Opened" and one row per recorded step, the current one checked and
// bold, the undone ones muted. Choosing a row goes to that step and keeps the list open.
class RollHistoryList : public QWidget {
    Q_OBJECT

  public:
    RollHistoryList(RollController& roll, QWidget* parent = nullptr);

    struct Row {
        QString name;
        bool current = false;
        bool undone = false;
    };
    std::vector<Row> rows() const;
    // The button of row i (0: "Opened").
    QToolButton* rowButton(int index) const;

  private:
    void rebuild();

    RollController& roll_;
    QWidget* rowsBox_;
    std::vector<QToolButton*> buttons_;
};

}  // namespace cadrillo
