#pragma once

// The song's chord shapes card: a grid of chord diagrams under a header with the song's
// tuning and capo, a field that adds a chord by name, the chord builder for plotting a
// shape, and moves by dragging or from a cell's menu. The state lives in ChordShapesCard.

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/library/PackageRef.h"
#include "app/song/ChordShapeGuessing.h"
#include "app/song/ChordShapesCard.h"

class QLineEdit;
class QMessageBox;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrillo {

class ChordBuilderSheet;
class FlowRow;
class HistoryButton;
struct LibraryModels;
class SectionLoadNotice;
class TuningPopover;

// One chord of the card: its diagram when the shape fits the tuning, else a tile that
// invites plotting it.
class ChordShapeCell : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr const char* helpText =
        "Click to edit in the Chord Builder. Drag to reorder. Right-click for more.";

    ChordShapeCell(const ChordShapesDocument::Entry& entry, int stringCount, int capo,
                   QWidget* parent = nullptr);

    const UUID& entryID() const { return entry_.id; }
    // "E shape" under capo 3 for G; none without a capo or for a name that is no chord.
    static std::optional<QString> caption(const std::string& name, int capo);
    bool showsDiagram() const { return diagram_ != nullptr; }
    // The placeholder's lines, top to bottom; empty when the diagram shows.
    QStringList placeholderLines() const;

  signals:
    void contextMenuAsked(const QPoint& globalPosition);
    void dropped(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QSize sizeHint() const override;

  private:
    ChordShapesDocument::Entry entry_;
    QWidget* diagram_ = nullptr;
    QPoint pressedAt_;
};

class ChordShapesView : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* guessHelp =
        "Guess shapes: chords without a shape, and chords found in the current take that aren't "
        "here yet. Uses the notes you play in that take when it's been followed (Follow Lyrics & "
        "Chords). Shapes you set are only changed if you say yes to adding open strings the take "
        "rings.";

    // Without a takes model the guess job hears nothing.
    ChordShapesView(LibraryModels& models, TakesModel* takes, PackageRef owner, std::string file,
                    QWidget* accessory, QWidget* parent = nullptr);
    ~ChordShapesView() override;

    ChordShapesCard& card() { return card_; }
    ChordShapeGuessing& guessing() { return guessing_; }
    // The "Add open strings?" question while it is asked, else null.
    QMessageBox* openStringsAlert() const { return alert_; }
    const std::vector<ChordShapeCell*>& cells() const { return cells_; }
    QLineEdit* nameField() const { return nameField_; }
    QPushButton* builderButton() const { return builderButton_; }
    QToolButton* tuningButton() const { return tuningButton_; }
    QToolButton* guessButton() const { return guessButton_; }
    HistoryButton* historyButton() const { return history_; }
    // The grid, shown only while the document has chords.
    QWidget* grid() const { return grid_; }
    // While shown, else null.
    ChordBuilderSheet* builderSheet() const { return sheet_; }
    TuningPopover* tuningPopover() const { return popover_; }
    SectionLoadNotice* loadNotice() const { return notice_; }

    // The cell's menu as a right-click opens it.
    QMenu* makeCellMenu(const UUID& id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showDocument();
    void showLoadState();
    void showBuilder();
    void showTuning();
    void showGuessing();
    void showOpenStrings();

    LibraryModels& models_;
    ChordShapesCard card_;
    ChordShapeGuessing guessing_;
    QVBoxLayout* body_;
    HistoryButton* history_;
    QToolButton* guessButton_;
    QToolButton* tuningButton_;
    SectionLoadNotice* notice_ = nullptr;
    QWidget* grid_;
    FlowRow* gridLayout_;
    std::vector<ChordShapeCell*> cells_;
    QWidget* entryRow_;
    QLineEdit* nameField_;
    QPushButton* builderButton_;
    ChordBuilderSheet* sheet_ = nullptr;
    TuningPopover* popover_ = nullptr;
    QMessageBox* alert_ = nullptr;
};

}  // namespace cadrillo
