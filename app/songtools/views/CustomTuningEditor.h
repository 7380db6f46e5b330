#pragma once

// The editor of a string tuning of the user's own: the number of strings (4 to 10) on a
// stepper, each string moved up or down by half steps, the lowest string at the left, and
// "Use Tuning" handing the draft to the owner. The editor neither closes itself nor saves
// anything; the owner applies the tuning it is given.

#include <QWidget>

#include <vector>

#include "app/songtools/TuningDraft.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace cadrillo {

class Stepper;

class CustomTuningEditor : public QWidget {
    Q_OBJECT

  public:
    // `start` is the tuning the editor opens with: the draft starts as it, and it is what
    // the changed strings, "Reset" and "Use Tuning" are measured against.
    explicit CustomTuningEditor(Tuning start, QWidget* parent = nullptr);

    const Tuning& start() const { return draft_.start(); }
    const Tuning& draft() const { return draft_.draft(); }

    // One column of a string, for tests and accessibility.
    struct Column {
        QLabel* number = nullptr;
        QToolButton* up = nullptr;
        QWidget* note = nullptr;  // the note tile; its accessible value is the note name
        QToolButton* down = nullptr;
    };
    const std::vector<Column>& columns() const { return columns_; }
    Stepper* stepper() const { return stepper_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* useButton() const { return use_; }
    // The colour the note tile of a string is drawn in: the accent when changed.
    QColor noteColor(int string) const;

  signals:
    // "Use Tuning" was pressed (or Return, while it is enabled) with this draft.
    void useTuning(const cadrillo::Tuning& tuning);

  private:
    void changeDraft(const std::function<void(TuningDraft&)>& step);
    void rebuildColumns();
    void refresh();

    TuningDraft draft_;
    QLabel* count_;
    Stepper* stepper_;
    QWidget* strings_;
    QHBoxLayout* stringsRow_;
    std::vector<Column> columns_;
    QPushButton* reset_;
    QPushButton* use_;
};

}  // namespace cadrillo
