#pragma once

// The one-row bar over a piano roll: the click and Ctrl-click tool menus, the pointer
// read-out, the notes summary, the toast, the velocity of the selected notes, the part
// timing button, the snap menu, zoom, follow, MIDI Out, undo, redo and the history. It
// shows one controller and its host and acts only through them.

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/editing/NoteSelection.h"
#include "core/model/PartNote.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace cadrillo {

class RollController;
class RollPopover;
class RollSummaryLabel;
enum class RollTool;

class RollHeader : public QWidget {
    Q_OBJECT

  public:
    RollHeader(RollController& roll, QWidget* parent = nullptr);
    ~RollHeader() override;

    // The snap menu's label: "Off", the division's title, or the mode's.
    static QString snapText(const RollController& roll);
    // "Q Off", or the label of the part's quantize grid.
    static QString quantizeText(const RollController& roll);
    // The text of a tool's item in the tool menus: "Pencil  (P)", "Pointer  (T T)".
    static QString toolItemText(RollTool tool);

    QToolButton* toolButton() const { return toolButton_; }
    QToolButton* commandToolButton() const { return commandToolButton_; }
    QLabel* readout() const { return readout_; }
    RollSummaryLabel* summary() const { return summary_; }
    QLabel* toast() const { return toast_; }
    QWidget* velocityField() const { return velocityField_; }
    QSlider* velocitySlider() const { return velocitySlider_; }
    QLabel* velocityNumber() const { return velocityNumber_; }
    // None for material that is not a song's part.
    QToolButton* timingButton() const { return timingButton_; }
    QToolButton* snapButton() const { return snapButton_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* fitButton() const { return fit_; }
    QToolButton* undoButton() const { return undoButton_; }
    QToolButton* redoButton() const { return redoButton_; }
    // None for a host without a history list.
    QToolButton* historyButton() const { return historyButton_; }
    QToolButton* followButton() const { return followButton_; }
    QToolButton* midiOutButton() const { return midiOutButton_; }
    QWidget* inspectorPopover() const;
    QWidget* historyPopover() const;
    // How many times the header has been brought up to date since it was made.
    int refreshes() const { return refreshes_; }

    // The velocity slider's drag: its start, each new value and its end.
    void velocityDragBegan();
    void velocityMoved(int value);
    void velocityDragEnded();

  private:
    void addToolButtons(QHBoxLayout* row);
    void addReadouts(QHBoxLayout* row);
    QWidget* buildVelocityField();
    QToolButton* buildTimingButton();
    QToolButton* buildSnapButton();
    QHBoxLayout* buildZoomButtons();
    void addViewButtons(QHBoxLayout* row);
    void addHistoryButtons(QHBoxLayout* row);
    QToolButton* iconButton(const char* symbol, const QString& help);
    QMenu* toolMenu(bool command);
    void refresh();
    // At once, or once when the roll's commit is over: a commit announces its notes and its
    // selection apart, and a refresh reads the whole selection.
    void hostChanged();
    // The undo, redo and history buttons alone: a commit announces its history after its
    // notes and selection, which refresh the rest.
    void refreshHistory();
    // For the notes and selection refresh already read, so that a large selection is copied
    // once per refresh.
    void refreshVelocity(const std::vector<PartNote>& notes, const NoteSelection& selection);
    void refreshToast();
    void updatePopovers();
    // The lowest selected index, when it names a shown note.
    std::optional<std::size_t> velocityIndex() const;
    static std::optional<std::size_t> velocityIndex(const std::vector<PartNote>& notes,
                                                    const NoteSelection& selection);

    RollController& roll_;
    std::optional<std::vector<PartNote>> velocityBase_;
    QToolButton* toolButton_;
    QToolButton* commandToolButton_;
    QLabel* readout_;
    RollSummaryLabel* summary_;
    // The toast slides within its box, which keeps the toast's size in the row.
    QWidget* toastBox_;
    QLabel* toast_;
    QWidget* velocityField_;
    QSlider* velocitySlider_;
    QLabel* velocityNumber_;
    QToolButton* timingButton_ = nullptr;
    QToolButton* snapButton_;
    QToolButton* zoomOut_;
    QToolButton* zoomIn_;
    QToolButton* fit_;
    QToolButton* collapse_;
    QToolButton* followButton_;
    QToolButton* midiOutButton_;
    QToolButton* undoButton_;
    QToolButton* redoButton_;
    QToolButton* historyButton_ = nullptr;
    QPointer<RollPopover> inspector_;
    QPointer<RollPopover> history_;
    bool settingSlider_ = false;
    bool refreshPending_ = false;
    int refreshes_ = 0;
    bool toastShown_ = false;
    std::optional<RollTool> toolShown_;
    std::optional<RollTool> commandToolShown_;
};

}  // namespace cadrillo
