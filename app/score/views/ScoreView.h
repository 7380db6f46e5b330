#pragma once

// The notation editor of one part of a song: the header row of score settings, zoom and
// export, the toolbar, the text bar and the engraved page, laid out to the view's width
// at the shared zoom. Clicks select or place the caret (Shift adds), keys go through the
// key map, pinches and Ctrl+wheel zoom. While it holds the keyboard focus it is the
// window's score editor; when it goes, the text being typed on its part is ended.

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/kit/ViewEnvironment.h"
#include "app/parts/ScoreCommand.h"
#include "app/roll/views/FocusedEditor.h"
#include "app/score/views/ScoreEditorFocus.h"
#include "app/score/views/ScoreExports.h"
#include "app/score/views/ScoreMemo.h"
#include "core/library/SongNode.h"

class QTimer;

namespace cadrillo {

class ScoreExportMenu;
class ScoreFollower;
class ScorePageArea;
class ScoreSettingsBar;
class ScoreTextBar;
class ScoreToolbar;

class ScoreView : public QWidget, public FocusedEditor {
    Q_OBJECT

  public:
    // The accessories stand first and last in the header row; `exports` starts the
    // export state (else no document and the full score as "debugFullScore" says).
    ScoreView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
              QWidget* accessory = nullptr, QWidget* trailingAccessory = nullptr,
              std::optional<ScoreExports> exports = std::nullopt, QWidget* parent = nullptr);
    ~ScoreView() override;

    const ViewEnvironment& environment() const { return environment_; }
    PartsModel& parts() const { return *environment_.parts; }
    const SongNode& song() const { return song_; }
    const InstrumentPart& part() const { return part_; }

    double zoom() const;
    void setZoom(double zoom);
    // Points per staff space.
    double sp() const;
    bool concertPitch() const;
    void setConcertPitch(bool on);

    // The rows drawn now, and how many engravings the view made so far.
    const ScoreRows& rows() const { return rows_; }
    int engravings() const { return engravings_; }

    ScoreExports& exports() { return exports_; }
    void setExports(ScoreExports exports);

    // Lays the page out again where its inputs changed, and shows the model's state.
    void refresh();

    void run(const ScoreCommand& command);
    // A click on a row at a point in its own coordinates.
    void clickRow(std::int64_t row, QPointF point, bool shift);
    // A pinch's magnification since it began, and its end.
    void pinch(double magnification);
    void endPinch();

    // FocusedEditor
    Kind editorKind() const override { return Kind::scoreEditor; }
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    bool perform(Action action) override;
    ScoreEditorFocus focus();
    // The view, or a control of it other than the text bar's, has the keyboard focus:
    // while the text bar's field has it, the window's menus find no score editor here.
    bool holdsFocus() const;

    ScorePageArea* pageArea() const { return pageArea_; }
    ScoreToolbar* toolbar() const { return toolbar_; }
    ScoreTextBar* textBar() const { return textBar_; }
    ScoreSettingsBar* settingsBar() const { return settingsBar_; }
    ScoreExportMenu* exportMenu() const { return exportMenu_; }
    ScoreFollower* follower() const { return follower_; }
    QTimer* cursorTimer() const { return cursorTimer_; }

    // Every score view on screen follows a change of the shared zoom or concert pitch.
    static void refreshAll();

  signals:
    void exportsChanged();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void scheduleRefresh();
    void followSnapshot();
    void showExports();
    bool typingHere() const;

    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    ScoreExports exports_;
    ScoreMemo memo_;
    ScoreRows rows_;
    int engravings_ = 0;
    std::optional<double> pinchFrom_;
    double pinchScale_ = 1;  // of the desktop's pinch, since it began
    bool refreshPending_ = false;

    ScoreSettingsBar* settingsBar_ = nullptr;
    ScoreExportMenu* exportMenu_ = nullptr;
    ScoreToolbar* toolbar_ = nullptr;
    ScoreTextBar* textBar_ = nullptr;
    ScorePageArea* pageArea_ = nullptr;
    ScoreFollower* follower_ = nullptr;
    QTimer* cursorTimer_ = nullptr;
    QPointer<QWidget> exporter_;
    QPointer<QWidget> fullScore_;
};

}  // namespace cadrillo
