#pragma once

// The widgets of a take's row, for the tests and views that look into it
// (TakeRow::widgets, read only); the row builds them and keeps them up to date. A widget
// the row does not show is none.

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

struct TakeRowWidgets {
    QAbstractButton* starButton = nullptr;
    QAbstractButton* playButton = nullptr;
    EditableTitle* titleView = nullptr;
    QLabel* currentBadge = nullptr;
    QLabel* chordsBadge = nullptr;
    WaveformView* waveform = nullptr;
    // The follow lanes go under the waveform once their area places them.
    QWidget* followLanesSlot = nullptr;
    QAbstractButton* partsButton = nullptr;
    QLabel* tempoLabel = nullptr;
    QProgressBar* analyzingIndicator = nullptr;
    QLabel* layersMark = nullptr;
    QLabel* lengthLabel = nullptr;
    QToolButton* menuButton = nullptr;
    QMenu* menu = nullptr;
    // The open questions, none while closed.
    QPointer<QMessageBox> tempoQuestion;
    QPointer<QMessageBox> chordsQuestion;
};

}  // namespace cadrillo
