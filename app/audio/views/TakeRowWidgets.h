#pragma once

#include <QMessageBox>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QWidget;

namespace cadrillo {

class EditableTitle;
class WaveformView;

// The widgets of a take's row, for the tests and views that look into it
// (TakeRow::widgets); the row builds them and keeps them up to date.
class TakeRowWidgets {
  public:
    QAbstractButton* starButton() const { return star_; }
    QAbstractButton* playButton() const { return play_; }
    EditableTitle* titleView() const { return title_; }
    QLabel* currentBadge() const { return currentBadge_; }
    QLabel* chordsBadge() const { return chordsBadge_; }
    QAbstractButton* partsButton() const { return parts_; }
    QLabel* tempoLabel() const { return tempo_; }
    QProgressBar* analyzingIndicator() const { return analyzing_; }
    QLabel* layersMark() const { return layers_; }
    QLabel* lengthLabel() const { return length_; }
    WaveformView* waveform() const { return waveform_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    // The open questions, none while closed.
    QMessageBox* tempoQuestion() const { return tempoQuestion_; }
    QMessageBox* chordsQuestion() const { return chordsQuestion_; }
    // The follow lanes go under the waveform once their area places them.
    QWidget* followLanesSlot() const { return lanesSlot_; }

  private:
    friend class TakeRow;

    QAbstractButton* star_ = nullptr;
    QAbstractButton* play_ = nullptr;
    EditableTitle* title_ = nullptr;
    QLabel* currentBadge_ = nullptr;
    QLabel* chordsBadge_ = nullptr;
    WaveformView* waveform_ = nullptr;
    QWidget* lanesSlot_ = nullptr;
    QAbstractButton* parts_ = nullptr;
    QLabel* tempo_ = nullptr;
    QProgressBar* analyzing_ = nullptr;
    QLabel* layers_ = nullptr;
    QLabel* length_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QPointer<QMessageBox> tempoQuestion_;
    QPointer<QMessageBox> chordsQuestion_;
};

}  // namespace cadrillo
