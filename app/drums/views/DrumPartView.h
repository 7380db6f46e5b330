#pragma once

// The page of a song's drum part: back to the song, the part's title with its play button
// and page menu, and the step grid of the shown pattern with its "Add Row" menu; in
// region mode, or for a Drummer pattern, the Drummer's own views stand in their place.
// The page keeps only the stroke being painted; every change goes through the drum parts
// model, and the page follows the models.

#include <QWidget>

#include <cstdint>
#include <optional>

#include "app/kit/PageHistory.h"
#include "app/kit/ViewEnvironment.h"
#include "core/drums/DrumMachine.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QSlider;
class QBoxLayout;
class QDialog;
class QLineEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QToolButton;

namespace cadrillo {

class DrumStepGrid;
class DrummerRegionLane;
class DrummerView;

class DrumPartView : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    // The undo names of a paint stroke and of the 16ths / Triplets choice: the act, not
    // the mode ("Steps") it is made in.
    static constexpr const char* paintUndoName = "Paint Steps";
    static constexpr const char* resolutionUndoName = "Step Resolution";
    static constexpr const char* unreadableText =
        "This beat's grid couldn't be read, so it can't be changed here. It's kept as it is.";
    // While anything of the parts plays the grid follows the playhead this often.
    static constexpr int playingRedrawMilliseconds = 1000 / 30;
    // Around the page's contents, inside its scrolling.
    static constexpr int pageMargin = 32;

    struct Painting {
        DrumMachine machine;
        DrumStep value = DrumStep::on;
        DrumVoice voice = DrumVoice::kick;
    };

    DrumPartView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
                 QWidget* parent = nullptr);
    ~DrumPartView() override;

    const std::optional<Painting>& painting() const { return painting_; }
    // The stroke's machine while one is painted, else the part's.
    std::optional<DrumMachine> shownMachine();
    // The step of the shown pattern under the playhead; none while it does not play.
    std::optional<std::int64_t> playingStep();

    // The pieces, as a user finds them.
    DrumStepGrid* grid() const { return grid_; }
    QScrollArea* gridArea() const { return gridArea_; }
    QToolButton* addRowButton() const { return addRow_; }
    QToolButton* pageMenuButton() const { return pageMenu_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* backButton() const { return back_; }
    QLabel* notice() const { return notice_; }
    // The line under the title saying the beat differs from its saved notes, or where a
    // change kept what it replaced (DrumsModel::notice); hidden when there is none.
    QLabel* keptLine() const { return keptLine_; }
    QLabel* clickLabel() const { return clickLabel_; }
    QLabel* clickIcon() const { return clickIcon_; }
    // Made with the page when it opens on them, else at the next turn of the event loop.
    DrummerRegionLane* regionLane() const { return regionLane_; }
    DrummerView* drummerView() const { return drummer_; }
    // Made when first opened.
    QMessageBox* deleteConfirmation() const { return deleteBox_; }
    QDialog* renameDialog() const { return renameDialog_; }
    // The pattern chips and chain chips as they stand, in their order.
    std::vector<QToolButton*> patternChips() const;
    std::vector<QToolButton*> chainChips() const;
    QToolButton* newPatternButton() const { return newPattern_; }
    QToolButton* addToChainButton() const { return addToChain_; }
    QLabel* chainLength() const { return chainLength_; }
    QAbstractButton* modeButton(bool drummer) const;
    QAbstractButton* stepsButton(std::int64_t perBeat) const;
    QComboBox* barsPicker() const { return bars_; }
    QSlider* swingSlider() const { return swing_; }
    QLabel* swingValue() const { return swingValue_; }
    QWidget* swingGroup() const { return swingGroup_; }
    const std::optional<double>& swingDraft() const { return swingDraft_; }
    QTimer* redrawTimer() const { return ticker_; }

    // The part's history, for the window's Edit menu.
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QHBoxLayout* buildHeader();
    // The region lane and the Drummer's view, hidden.
    void buildDrummer();
    QMenu* buildPageMenu();
    void refresh();
    void updateGrid();
    void updateMenu();
    void paintStep(DrumVoice voice, std::int64_t index);
    void endStroke();
    void audition(DrumVoice voice);
    void addRow(DrumVoice voice);
    void useAsClick(bool on);
    void confirmDelete();
    std::string shownPattern();
    // The patterns row and the chain row.
    void buildRows(QBoxLayout* column);
    void updateRows(const DrumMachine& machine);
    void askRename(const std::string& pattern);
    void buildRenameDialog();
    // The pattern settings row.
    void buildSettings(QBoxLayout* column);
    void updateSettings(const DrumMachine& machine);
    void rename();

    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    std::optional<Painting> painting_;

    QStackedWidget* stack_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* keptLine_ = nullptr;
    // The "Click" label with its symbol.
    QWidget* clickTag_ = nullptr;
    QLabel* clickIcon_ = nullptr;
    QLabel* clickLabel_ = nullptr;
    QPushButton* play_ = nullptr;
    QToolButton* pageMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* asClick_ = nullptr;
    std::vector<QAction*> kits_;
    DrummerRegionLane* regionLane_ = nullptr;
    DrummerView* drummer_ = nullptr;
    QScrollArea* pageArea_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* gridArea_ = nullptr;
    DrumStepGrid* grid_ = nullptr;
    QToolButton* addRow_ = nullptr;
    QMessageBox* deleteBox_ = nullptr;
    QWidget* rows_ = nullptr;
    QWidget* patternChips_ = nullptr;
    QWidget* chainChips_ = nullptr;
    QToolButton* newPattern_ = nullptr;
    QToolButton* addToChain_ = nullptr;
    QLabel* chainLength_ = nullptr;
    QDialog* renameDialog_ = nullptr;
    QLineEdit* newPatternName_ = nullptr;
    std::optional<std::string> renamingPattern_;
    QWidget* settings_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QButtonGroup* resolution_ = nullptr;
    QWidget* resolutionPicker_ = nullptr;
    QComboBox* bars_ = nullptr;
    QWidget* swingGroup_ = nullptr;
    QSlider* swing_ = nullptr;
    QLabel* swingValue_ = nullptr;
    std::optional<double> swingDraft_;
    QTimer* ticker_ = nullptr;
};

}  // namespace cadrillo
