#pragma once

// The score's tool buttons in two rows that scroll sideways on their own when the view
// is narrower: note entry (writing mode, note values, dot, triplet, tie, rest, sharpen,
// flatten, a semitone up and down, delete, undo, redo and the text menu) and marks
// (dynamics, hairpins, articulations, slur, clear markings). Each sends one score command
// for the view's part; what they show selected comes from the parts model.

#include <QWidget>

#include <map>

#include "core/score/NoteValue.h"

class QScrollArea;
class QToolButton;

namespace cadrillo {

class ScoreTextMenu;
class ScoreToolFace;
class ScoreView;

class ScoreToolbar : public QWidget {
    Q_OBJECT

  public:
    explicit ScoreToolbar(ScoreView& view);

    void refresh();

    ScoreToolFace* write() const { return write_; }
    ScoreToolFace* value(NoteValue value) const { return values_.at(value); }
    ScoreToolFace* dot() const { return dot_; }
    ScoreToolFace* triplet() const { return triplet_; }
    ScoreToolFace* undo() const { return undo_; }
    ScoreToolFace* redo() const { return redo_; }
    QToolButton* moreDynamics() const { return moreDynamics_; }
    ScoreTextMenu* textMenu() const { return textMenu_; }
    QScrollArea* entryRow() const { return entryRow_; }
    QScrollArea* marksRow() const { return marksRow_; }
    // Every face of both rows, in order.
    QList<ScoreToolFace*> faces() const;

  private:
    ScoreView& view_;
    ScoreToolFace* write_;
    std::map<NoteValue, ScoreToolFace*> values_;
    ScoreToolFace* dot_;
    ScoreToolFace* triplet_;
    ScoreToolFace* undo_;
    ScoreToolFace* redo_;
    QToolButton* moreDynamics_;
    ScoreTextMenu* textMenu_;
    QScrollArea* entryRow_;
    QScrollArea* marksRow_;
};

}  // namespace cadrillo
