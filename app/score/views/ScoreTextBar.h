#pragma once

// The bar in which a score text is typed, shown while the text being typed belongs to
// the view's part: the kind and its place ("Bar 1, beat 2"), the verse of a lyric, the
// field, the previous and next beat or note, "Done" and a line of key hints. Everything
// typed goes straight into the parts model's entry; a moved entry gets a fresh field,
// which takes the keyboard focus.

#include <QString>
#include <QWidget>

#include <optional>

#include "app/parts/ScoreTextEntry.h"
#include "core/model/TimeSignature.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QHBoxLayout;

namespace cadrillo {

class ScoreView;

class ScoreTextBar : public QWidget {
    Q_OBJECT

  public:
    explicit ScoreTextBar(ScoreView& view);

    void refresh();

    // "Bar 3" for a rehearsal mark, else "Bar 3, beat 2.5".
    static QString position(const ScoreTextEntry& entry, const TimeSignature& meter);
    // Changes whenever the entry moves: its kind, staff, verse and tick.
    static QString identity(const ScoreTextEntry& entry);
    static QString hint(ScoreTextKind kind);

    QLineEdit* field() const { return field_; }
    QLabel* title() const { return title_; }
    QLabel* place() const { return place_; }
    QLabel* hints() const { return hints_; }
    QComboBox* verse() const { return verse_; }
    QToolButton* previous() const { return previous_; }
    QToolButton* next() const { return next_; }
    QPushButton* done() const { return done_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeField(const ScoreTextEntry& entry);
    void end();

    ScoreView& view_;
    QHBoxLayout* row_;
    QLabel* title_;
    QLabel* place_;
    QComboBox* verse_;
    QLineEdit* field_ = nullptr;
    QToolButton* previous_;
    QToolButton* next_;
    QPushButton* done_;
    QLabel* hints_;
    QString identity_;
};

}  // namespace cadrillo
