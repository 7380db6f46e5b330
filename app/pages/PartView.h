#pragma once

// The editing page of one instrument part of a song: back to the song, the song's and the
// part's titles with the choice of piano roll or score, a row of transport and part
// controls, the part's notes (or a notice with Try Again when a file of the part can't be
// read or its MIDI file is missing), the step input panel while step input is on, and the
// playing keyboard, which folds away on a short page. The page keeps only what it shows;
// every change goes to the parts model, the library's selection or the song player.

#include <QString>
#include <QWidget>

#include <functional>

#include "app/kit/PageHistory.h"
#include "app/kit/ViewEnvironment.h"
#include "app/parts/PartUnreadable.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace cadrillo {

class EditableTitle;
class PartKeyboard;
class PianoRollView;
class ScoreView;
class Stepper;
class StepInputPanel;

class PartView : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    static constexpr const char* editorKey = "partEditor";
    static constexpr const char* debugScoreKey = "debugScore";
    // Below this height the keyboard folds away until the user shows or hides it: the
    // notes need the room more.
    static constexpr int foldKeyboardBelow = 700;
    static constexpr int pageMargin = 32;
    // The notice in place of the notes when a file of the part can't be read: which one,
    // and why the part can't be changed.
    static QString unreadableText(PartUnreadable why, const InstrumentPart& part);

    PartView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
             QWidget* parent = nullptr);
    ~PartView() override;

    const SongNode& song() const { return song_; }
    const InstrumentPart& part() const { return part_; }

    // What the page derives from the models.
    bool isRecordingPart() const;
    bool isPlayingPart() const;
    bool isEditable();
    bool showsScore() const;
    bool isPlayingWithTake() const;
    QString editor() const;
    void setEditor(const QString& editor);

    // Every key held here and the pedal let go, a recording into the part finished.
    void releaseKeyboard();

    // The part's history, for the window's Edit menu.
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;

    // The pieces, as a user finds them.
    QPushButton* backButton() const { return back_; }
    EditableTitle* title() const { return title_; }
    QWidget* viewPicker() const { return picker_; }
    QAbstractButton* rollChoice() const { return rollChoice_; }
    QAbstractButton* scoreChoice() const { return scoreChoice_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* backToStartButton() const { return toStart_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* withTakeButton() const { return withTake_; }
    QPushButton* stepInputButton() const { return stepInput_; }
    QToolButton* repeatButton() const { return repeat_; }
    QToolButton* instrumentButton() const { return instrument_; }
    Stepper* barsStepper() const { return bars_; }
    QToolButton* moreButton() const { return more_; }
    QLabel* unreadableNotice() const { return unreadable_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    PianoRollView* roll() const { return roll_; }
    ScoreView* score() const { return score_; }
    StepInputPanel* stepPanel() const { return stepPanel_; }
    PartKeyboard* keyboard() const { return keyboard_; }
    QMessageBox* confirmation() const { return confirmation_; }

  protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildHeader();
    void buildControls();
    void buildRepeatMenu();
    void buildInstrumentMenu();
    void updateMoreMenu();
    void confirm(const QString& title, const QString& message, const QString& button,
                 bool destructive, std::function<void()> action);
    void refresh();
    void refreshControls();
    void refreshEditor();
    void buildUnreadableNotice();
    // The keyboard folded when the page is short, and the row's less needed controls down to
    // their symbols when the row is too narrow for all of it.
    void fitToSize();
    void setControlText(QAbstractButton* control, const QString& text);
    void showControlTexts(bool shown);

    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    bool released_ = false;
    // Whether the last refresh found the part being recorded into.
    bool wasRecording_ = false;

    // The row of controls, and whether its less needed controls show their symbols only.
    QHBoxLayout* controls_ = nullptr;
    bool compact_ = false;
    QPushButton* back_ = nullptr;
    QLabel* songTitle_ = nullptr;
    EditableTitle* title_ = nullptr;
    QWidget* picker_ = nullptr;
    QAbstractButton* rollChoice_ = nullptr;
    QAbstractButton* scoreChoice_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* toStart_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* withTake_ = nullptr;
    QPushButton* stepInput_ = nullptr;
    QToolButton* repeat_ = nullptr;
    QToolButton* instrument_ = nullptr;
    Stepper* bars_ = nullptr;
    QToolButton* more_ = nullptr;
    QStackedWidget* editorArea_ = nullptr;
    QWidget* unreadablePanel_ = nullptr;
    QLabel* unreadable_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    PianoRollView* roll_ = nullptr;
    ScoreView* score_ = nullptr;
    StepInputPanel* stepPanel_ = nullptr;
    PartKeyboard* keyboard_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
};

}  // namespace cadrillo
