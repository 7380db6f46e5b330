#pragma once

// The layout of one piano roll: the header, the overview strip and ruler over the keyboard
// and the scrolling grid, and the controller lane while it shows. It is the roll's focused
// editor: it takes the keyboard only while the roll is editable, turns key presses into
// roll commands, and carries out the Edit menu's actions. The mouse monitor watches the
// window while the roll is on screen; leaving drops a gesture in progress.

#include <QPointer>
#include <QWidget>

#include "app/roll/views/FocusedEditor.h"

class QKeyEvent;

namespace cadrillo {

class RollController;
class RollGrid;
class RollHeader;
class RollKeyboard;
class RollLane;
class RollMouseMonitor;
class RollOverview;
class RollRuler;
struct RollKeyPress;
class UserDefaults;

class RollBody : public QWidget, public FocusedEditor {
    Q_OBJECT

  public:
    RollBody(RollController& roll, UserDefaults& defaults, QWidget* parent = nullptr);
    ~RollBody() override;

    RollController& roll() const { return roll_; }
    RollHeader* header() const { return header_; }
    RollGrid* grid() const { return grid_; }
    RollKeyboard* keyboard() const { return keyboard_; }
    RollRuler* ruler() const { return ruler_; }
    RollOverview* overview() const { return overview_; }
    // None while the lane is hidden.
    QWidget* lane() const { return lane_; }
    RollMouseMonitor& mouseMonitor() const { return *mouse_; }
    // None while no Repeat sheet is open.
    QWidget* repeatSheet() const { return repeatSheet_; }

    // Handled: the key stood for a command, which was performed.
    bool handleKeyPress(const RollKeyPress& press);

    // The focused editor.
    Kind editorKind() const override { return Kind::pianoRoll; }
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    bool perform(Action action) override;
    RollController* rollController() override { return &roll_; }
    void fillMenu(const QString& title, QMenu& menu) override;

  public slots:
    // The Edit menu's items reach the focused widget by these names.
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void editableChanged();
    void updateFrames();
    void updateLane();
    void slideLane(QWidget& slot, bool in);
    void updateRepeatSheet();

    RollController& roll_;
    RollHeader* header_;
    QWidget* frame_;
    RollOverview* overview_;
    RollRuler* ruler_;
    RollKeyboard* keyboard_;
    RollGrid* grid_;
    QWidget* lane_ = nullptr;
    // The lane slides within its slot, which holds the lane's place in the frame.
    QWidget* laneSlot_ = nullptr;
    QPointer<QWidget> repeatSheet_;
    RollMouseMonitor* mouse_;
};

}  // namespace cadrillo
