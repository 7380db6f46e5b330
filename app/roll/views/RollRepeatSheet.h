#pragma once

// The sheet that asks how many copies of the selected notes to make before the roll
// repeats them one after another behind the selection. It edits nothing itself: "Repeat"
// performs the roll's repeat command with the count.

#include <QDialog>

class QPushButton;

namespace cadrillo {

class RollController;
class Stepper;

class RollRepeatSheet : public QDialog {
    Q_OBJECT

  public:
    RollRepeatSheet(RollController& roll, QWidget* parent = nullptr);

    // "1 copy", "2 copies".
    static QString copiesText(int copies);

    int copies() const;
    Stepper* stepper() const { return stepper_; }
    QPushButton* repeatButton() const { return repeat_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    RollController& roll_;
    Stepper* stepper_;
    QPushButton* repeat_;
    QPushButton* cancel_;
};

}  // namespace cadrillo
