#pragma once

// The transport's Bounce menu: renders the whole open session to audio, as a new take of
// the song or as a WAV file the user places with a save dialog. The render, its progress
// flag, its limit and its messages are the model's; the menu picks the target. While a bounce runs
// a spinning bar stands in for its label and the menu is off.

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QProgressBar;
class QToolButton;

namespace cadrillo {

struct LibraryModels;
class DAWClipOperations;
class DAWModel;

class DAWBounceMenu : public QWidget {
    Q_OBJECT

  public:
    // `songTitle` names the song at the moment a file name is suggested.
    DAWBounceMenu(DAWModel& model, DAWClipOperations& operations, LibraryModels& models,
                  std::function<std::string()> songTitle, QWidget* parent = nullptr);

    void sync();
    void bounceToTake();
    // Asks where to save; the export runs once the dialog is accepted.
    void exportWAV();

    QToolButton* button() const { return button_; }
    QProgressBar* progress() const { return progress_; }
    QAction* toTakeItem() const { return toTake_; }
    QAction* exportItem() const { return export_; }
    // The open save dialog, if any.
    QFileDialog* saveDialog() const { return dialog_; }

  private:
    DAWModel& model_;
    DAWClipOperations& operations_;
    LibraryModels& models_;
    std::function<std::string()> songTitle_;
    QToolButton* button_;
    QProgressBar* progress_;
    QMenu* menu_;
    QAction* toTake_;
    QAction* export_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace cadrillo
