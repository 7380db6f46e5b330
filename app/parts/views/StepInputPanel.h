#pragma once

// Where step input's settings are chosen while it is on for a part: the step length, dot,
// triplet and chord, the loudness, a rest or a longer hold, and Done. One row when the
// panel is wide enough for it, else three. The settings are the parts model's, shared by
// every part; "-" without modifiers is Sustain while the panel is shown.

#include <QWidget>

#include <map>

#include "core/editing/StepInput.h"
#include "core/model/InstrumentPart.h"

class QPushButton;
class QShortcut;
class QToolButton;
class QLabel;

namespace cadrillo {

class PartsModel;

class StepInputPanel : public QWidget {
    Q_OBJECT

  public:
    StepInputPanel(PartsModel& parts, InstrumentPart part, QWidget* parent = nullptr);

    void setPart(const InstrumentPart& part) { part_ = part; }
    // Shows the model's settings.
    void refresh();
    bool isWide() const { return wide_; }

    QToolButton* lengthButton(StepInput::Length length) const { return lengths_.at(length); }
    QToolButton* dotButton() const { return dot_; }
    QToolButton* tripletButton() const { return triplet_; }
    QToolButton* chordButton() const { return chord_; }
    QToolButton* loudnessButton() const { return loudness_; }
    QPushButton* restButton() const { return rest_; }
    QPushButton* sustainButton() const { return sustain_; }
    QPushButton* doneButton() const { return done_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* pill(const QString& label);
    void change(const std::function<void(StepInput&)>& edit);
    // Lays the pieces out in one row or in three.
    void arrange(bool wide);
    int wideWidth() const;

    PartsModel& parts_;
    InstrumentPart part_;
    bool wide_ = false;
    bool arranged_ = false;

    QLabel* title_;
    QWidget* lengthGroup_;
    QWidget* modifierGroup_;
    QWidget* actionGroup_;
    std::map<StepInput::Length, QToolButton*> lengths_;
    QToolButton* dot_;
    QToolButton* triplet_;
    QToolButton* chord_;
    QToolButton* loudness_;
    QPushButton* rest_;
    QPushButton* sustain_;
    QPushButton* done_;
    QShortcut* sustainKey_;
};

}  // namespace cadrillo
