/*
 * Shows one part of a song as an engraved score and turns keys, clicks, wheel and pinches into
 * edits or zoom. Edits go to the parts model, whose signals come back through scheduleRefresh() to
 * refresh(), which engraves again only when something the layout depends on has changed. The view
 * keeps its own copies of song and part, renewed from the app model's snapshot. Zoom and concert
 * pitch live in the shared defaults, so changing them refreshes all living views. Focus decides
 * whether undo, redo and erase belong to the view.
 */
#include "app/score/views/ScoreView.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <set>

#include "app/library/AppModel.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreExporter.h"
#include "app/score/views/ScoreFollower.h"
#include "app/score/views/ScoreKeyMap.h"
#include "app/score/views/ScorePageArea.h"
#include "app/score/views/ScorePartLayout.h"
#include "app/score/views/ScoreSettingsBar.h"
#include "app/score/views/ScoreTextBar.h"
#include "app/score/views/ScoreToolbar.h"
#include "app/score/views/ScoreZoom.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace {

// The fewest staff spaces a line is laid out for, however narrow the view or large the zoom.
constexpr double minimumSpaces = 30;
// The cursor is redrawn at most 60 times a second.
constexpr int cursorInterval = 17;

// Holds every living view, hidden ones included: the constructor enters it and the destructor
// takes it out. Being a local static, the set exists from its first use.
std::set<ScoreView*>& viewsOnScreen() {
    static std::set<ScoreView*> views;
    return views;
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ScoreView::ScoreView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
                     QWidget* accessory, QWidget* trailingAccessory,
                     std::optional<ScoreExports> exports, QWidget* parent)
    : QWidget(parent), environment_(environment), song_(std::move(song)), part_(std::move(part)) {
    viewsOnScreen().insert(this);
    // Without exports from the caller there is no document to export, and the stored setting
    // decides whether the full score is open.
    exports_ = exports.value_or(
        ScoreExports{std::nullopt, QString(),
                     ScoreZoom::flag(environment_.model->defaults(), ScoreZoom::fullScoreKey)});
    // Lets both Tab and a click give the view the keyboard, without which keyPressEvent() gets no
    // note keys.
    setFocusPolicy(Qt::StrongFocus);
    grabGesture(Qt::PinchGesture);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Comes before the settings bar, which is handed the menu.
    exportMenu_ = new ScoreExportMenu(*this);
    settingsBar_ = new ScoreSettingsBar(*this, accessory, exportMenu_, trailingAccessory);
    toolbar_ = new ScoreToolbar(*this);
    textBar_ = new ScoreTextBar(*this);
    pageArea_ = new ScorePageArea(*this);
    layout->addWidget(settingsBar_);
    layout->addWidget(toolbar_);
    layout->addWidget(textBar_);
    layout->addWidget(pageArea_, 1);

    follower_ = new ScoreFollower(*this);
    cursorTimer_ = new QTimer(this);
    cursorTimer_->setInterval(cursorInterval);
    connect(cursorTimer_, &QTimer::timeout, pageArea_, &ScorePageArea::updateMarks);

    // These signals name the part they concern, so changes to other parts cost this view nothing.
    const auto ofThisPart = [this](const UUID& partID) {
        if (partID == part_.id) scheduleRefresh();
    };
    for (const auto concern :
         {&PartsModel::notesChanged, &PartsModel::selectionChanged, &PartsModel::cursorChanged,
          &PartsModel::historyChanged, &PartsModel::settingsChanged})
        connect(environment_.parts, concern, this, ofThisPart);
    // Note input and playing are not filtered by part; any change may alter what this view shows.
    for (const auto shared : {&PartsModel::inputChanged, &PartsModel::playingChanged})
        connect(environment_.parts, shared, this, &ScoreView::scheduleRefresh);
    // The copies are renewed at once and only the drawing waits, so a command run before the
    // refresh already gets the new song.
    connect(environment_.model, &AppModel::snapshotChanged, this, [this] {
        followSnapshot();
        scheduleRefresh();
    });
    connect(pageArea_, &ScorePageArea::widthChanged, this, &ScoreView::scheduleRefresh);
    // Needs the bars, the page area, the follower and the timer made above.
    refresh();
}

ScoreView::~ScoreView() {
    viewsOnScreen().erase(this);
    // The sheet goes with the view; it closes nothing of a view being destroyed.
    if (fullScore_) disconnect(fullScore_, nullptr, this, nullptr);
}

void ScoreView::refreshAll() {
    for (ScoreView* view : viewsOnScreen())
        view->refresh();
}

double ScoreView::zoom() const {
    return ScoreZoom::stored(environment_.model->defaults());
}

// The zoom is stored rather than kept in the view, so other open views must be refreshed too.
void ScoreView::setZoom(double zoom) {
    ScoreZoom::store(environment_.model->defaults(), zoom);
    refreshAll();
}

double ScoreView::sp() const {
    return zoom() * ScoreZoom::pointsPerSpace;
}

bool ScoreView::concertPitch() const {
    return ScoreZoom::flag(environment_.model->defaults(), ScoreZoom::concertPitchKey);
}

void ScoreView::setConcertPitch(bool on) {
    environment_.model->defaults().setData(ScoreZoom::concertPitchKey, on ? "true" : "false");
    refreshAll();
}

// Shows what was asked for if the view is visible; otherwise showEvent() does so later.
void ScoreView::setExports(ScoreExports exports) {
    exports_ = std::move(exports);
    showExports();
    emit exportsChanged();
}

void ScoreView::followSnapshot() {
    const SongNode* current = environment_.model->snapshot().song(song_.id());
    // A song no longer in the snapshot leaves the last copies in place, and so does a part no
    // longer in its song.
    if (!current) return;
    song_ = *current;
    for (const InstrumentPart& one : song_.parts())
        if (one.id == part_.id) part_ = one;
}

// Gathers a burst of changes into one refresh: three signals during one event lead to a single
// refresh when the event loop next runs.
void ScoreView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refreshing, so a change signalled during the refresh schedules another
        // instead of being lost.
        refreshPending_ = false;
        refresh();
    });
}

// Brings everything on show up to date. The costly engraving goes through the memo, while marks,
// cursor timer, follower and bars are updated each time.
void ScoreView::refresh() {
    PartsModel& parts = *environment_.parts;
    const double width = pageArea_->pageWidth();
    const double zoomNow = zoom();
    // Whatever the layout depends on must be in this key; a setting left out of it would leave the
    // old engraving on screen.
    const ScoreMemo::Key key = ScoreMemo::key(parts, part_, song_, width, zoomNow, concertPitch());
    bool engraved = false;
    const ScoreRows& rows = memo_.rows(key, [&] {
        engraved = true;
        // Turns the width into staff spaces at the current zoom. If a space were 10 points, 600
        // points would give 60 spaces, but 200 points would give 20, raised to 30.
        const double spaces =
            std::max(width / (zoomNow * ScoreZoom::pointsPerSpace), minimumSpaces);
        return ScoreRows(ScorePartLayout{spaces, false, true}.layOut(parts, part_, song_));
    });
    // The page area gets its rows again only after an engraving, when the score turns empty or
    // stops being so, or while it has no entries yet. A mere change of selection stops short of
    // this.
    if (engraved || rows_.rows.empty() != rows.rows.empty() || pageArea_->entries().empty()) {
        if (engraved) ++engravings_;
        rows_ = rows;
        pageArea_->setRows(rows_, sp());
        const std::string_view instrument = displayName(part_.preset());
        pageArea_->setRangeWarning(rows_.page.rangeWarnings, qText(instrument).toLower());
    }
    // Selection and cursor are marks over the engraved rows, so they can move without a new
    // engraving.
    pageArea_->updateMarks();

    const bool playing = parts.scores().isScorePlaying(part_, song_);
    // Starting a running timer would begin its interval anew, and frequent refreshes could then
    // hold the cursor back.
    if (playing && !cursorTimer_->isActive())
        cursorTimer_->start();
    else if (!playing)
        cursorTimer_->stop();
    follower_->follow(playing);

    settingsBar_->refresh();
    toolbar_->refresh();
    textBar_->refresh();
}

// True only for text in this view's part; typing in another part leaves clicks here as ordinary
// clicks.
bool ScoreView::typingHere() const {
    const auto& entry = environment_.parts->scoreTextEditing().scoreTextEntry();
    return entry && entry->partID == part_.id;
}

void ScoreView::run(const ScoreCommand& command) {
    environment_.parts->scoreEditing().runScoreCommand(command, part_, song_);
}

// A click first takes the focus, even beside the rows, unless text is being typed: then the text
// field must keep it.
void ScoreView::clickRow(std::int64_t row, QPointF point, bool shift) {
    const bool typing = typingHere();
    if (!typing) setFocus(Qt::MouseFocusReason);
    if (row < 0 || row >= static_cast<std::int64_t>(rows_.rows.size())) return;
    const double spNow = sp();
    // From points within the row to staff spaces on the page: with 10 points to a space, a click
    // at (50, 20) in a row whose top is 40 tests (5, 42).
    const auto target = rows_.page.hitTest(
        point.x() / spNow, point.y() / spNow + rows_.rows[static_cast<std::size_t>(row)].top);
    if (!target) return;
    // While typing, a click moves the text entry to the target and leaves the selection alone.
    if (typing) {
        environment_.parts->scoreTextEditing().moveScoreText(*target, part_, song_);
        return;
    }
    const bool adding = shift || environment_.parts->scoreEditing().scoreAddsToSelection();
    run(ScoreCommand::click(*target, adding));
}

// The magnification counts from the start of the gesture, so the zoom at that moment is kept as
// the base. Scales of 1.1 and then 1.2 both apply to it; applied to the latest zoom they would
// pile up.
void ScoreView::pinch(double magnification) {
    const double base = pinchFrom_.value_or(zoom());
    pinchFrom_ = base;
    setZoom(ScoreZoom::pinched(base, magnification));
}

// Without this the next pinch would start from the old base and the zoom would jump.
void ScoreView::endPinch() {
    pinchFrom_.reset();
}

// True when the view or a widget inside it has the focus, except in the text bar, so undo and
// erase do not reach the score while its text field is in use.
bool ScoreView::holdsFocus() const {
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != this && !isAncestorOf(focused))) return false;
    return !textBar_->isAncestorOf(focused);
}

// Empty when the view lacks the focus, when nothing can be undone, or when the part has no
// history.
std::optional<std::string> ScoreView::undoName() const {
    if (!holdsFocus()) return std::nullopt;
    PartsModel& parts = *environment_.parts;
    if (!parts.undoHistory().canUndo(part_, song_)) return std::nullopt;
    const auto* history = parts.undoHistory().history(part_.id);
    return history ? history->undoName() : std::nullopt;
}

std::optional<std::string> ScoreView::redoName() const {
    if (!holdsFocus()) return std::nullopt;
    PartsModel& parts = *environment_.parts;
    if (!parts.undoHistory().canRedo(part_, song_)) return std::nullopt;
    const auto* history = parts.undoHistory().history(part_.id);
    return history ? history->redoName() : std::nullopt;
}

// Returns true once an action has been passed on, even if there turned out to be nothing to undo
// or erase.
bool ScoreView::perform(Action action) {
    if (!holdsFocus()) return false;
    const ScoreEditorFocus actions = focus();
    switch (action) {
        case Action::undo:
            actions.undo();
            return true;
        case Action::redo:
            actions.redo();
            return true;
        case Action::erase:
            actions.erase();
            return true;
        default:
            return false;
    }
}

// Packs the view's commands for use outside it. They capture the parts model, never the view
// itself, and the undo and redo names are those of this moment.
ScoreEditorFocus ScoreView::focus() {
    PartsModel* parts = environment_.parts;
    // Held by value and shared by the commands: they may run after the view is gone, and a
    // command's save puts a new song in place of the view's.
    const InstrumentPart part = part_;
    const std::shared_ptr<const SongNode> song = std::make_shared<const SongNode>(song_);
    ScoreEditorFocus focus;
    // The ids are enough for undo and redo; the commands below need the whole part and song.
    focus.undo = [parts, partID = part.id, songID = song->id()] {
        parts->undoHistory().undo(partID, songID);
    };
    focus.redo = [parts, partID = part.id, songID = song->id()] {
        parts->undoHistory().redo(partID, songID);
    };
    focus.erase = [parts, part, song] {
        parts->scoreEditing().runScoreCommand(ScoreCommand::deleteSelection(), part, *song);
    };
    focus.run = [parts, part, song](const ScoreCommand& command) {
        parts->scoreEditing().runScoreCommand(command, part, *song);
    };
    focus.text = [parts, part, song](ScoreTextKind kind) {
        parts->scoreTextEditing().beginScoreText(kind, part, *song);
    };
    focus.fillChords = [parts, part, song] {
        parts->scoreTextEditing().fillChordSymbols(part, *song);
    };
    focus.fillLyrics = [parts, part, song] { parts->scoreTextEditing().fillLyrics(part, *song); };
    focus.undoName = undoName();
    focus.redoName = redoName();
    return focus;
}

std::optional<ScoreEditorFocus> ScoreEditorFocus::focused() {
    // The cast gives null both when no editor has the focus and when the editor is of another
    // class.
    auto* view = dynamic_cast<ScoreView*>(FocusedEditor::focused(FocusedEditor::Kind::scoreEditor));
    if (!view || !view->holdsFocus()) return std::nullopt;
    return view->focus();
}

bool ScoreView::event(QEvent* event) {
    switch (event->type()) {
        // Accepting here makes Qt deliver the key as an ordinary key press instead of triggering a
        // shortcut bound to it. The test must match keyPressEvent(), or a key would be claimed and
        // then not used.
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && scoreCommand({key->key(), key->modifiers(), key->text()})) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::NativeGesture: {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // Native zoom events carry increments, while pinch() wants the total: two events
                // of 0.1 give 1.1 and then 1.21.
                pinchScale_ *= 1 + gesture->value();
                pinch(pinchScale_);
                return true;
            }
            if (gesture->gestureType() == Qt::BeginNativeGesture) pinchScale_ = 1;
            if (gesture->gestureType() == Qt::EndNativeGesture) {
                pinchScale_ = 1;
                endPinch();
            }
            // Other native gestures are consumed as well.
            return true;
        }
        case QEvent::Gesture: {
            auto* gestures = static_cast<QGestureEvent*>(event);
            if (auto* pinchGesture =
                    static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
                // The pinch recogniser already reports the total scale, so nothing is multiplied
                // up here.
                pinch(pinchGesture->totalScaleFactor());
                if (pinchGesture->state() == Qt::GestureFinished ||
                    pinchGesture->state() == Qt::GestureCanceled)
                    endPinch();
                gestures->accept(pinchGesture);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::event(event);
}

void ScoreView::keyPressEvent(QKeyEvent* event) {
    // A held key runs its command once; the repeats go to the base class, as do keys without a
    // command.
    if (event->isAutoRepeat()) return QWidget::keyPressEvent(event);
    const auto command = scoreCommand({event->key(), event->modifiers(), event->text()});
    if (!command) return QWidget::keyPressEvent(event);
    run(*command);
    event->accept();
}

void ScoreView::wheelEvent(QWheelEvent* event) {
    // Only Ctrl with the wheel zooms.
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    // The direction alone counts: one event is one zoom step however far the wheel turned, and a
    // purely sideways turn changes nothing.
    const int steps = event->angleDelta().y();
    if (steps > 0) setZoom(ScoreZoom::bigger(zoom()));
    if (steps < 0) setZoom(ScoreZoom::smaller(zoom()));
    event->accept();
}

void ScoreView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // Exports set while the view was hidden have been waiting for this.
    showExports();
}

void ScoreView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the screen ends the text being typed; the window going away by the
    // desktop's hand (minimised) does not.
    if (!event->spontaneous()) environment_.parts->scoreTextEditing().finishScoreText(part_, song_);
}

// Opens what exports_ asks for and is not open yet, so repeated calls do not open a second one.
void ScoreView::showExports() {
    if (!isVisible()) return;
    if (exports_.document && !exporter_) {
        // A song titled Waltz with the file name Flute is offered as "Waltz - Flute".
        auto* exporter = new ScoreExporter(
            *exports_.document,
            qText(FileNaming::safeName(song_.meta.title)) + QStringLiteral(" - ") +
                qText(FileNaming::safeName(exports_.fileName.toStdString())),
            this);
        connect(exporter, &ScoreExporter::failed, this,
                [this](const QString& message) { environment_.model->setErrorMessage(message); });
        // Closing withdraws the request, or the next call would open the export again, and tells
        // the owner.
        connect(exporter, &ScoreExporter::closed, this, [this] {
            exports_.document.reset();
            emit exportsChanged();
        });
        exporter_ = exporter;
    }
    if (exports_.showingFullScore && !fullScore_) {
        fullScore_ = ScoreExportMenu::openFullScore(*this);
        // If no sheet was opened, the request stays set and the next call tries again.
        if (fullScore_)
            connect(fullScore_, &QObject::destroyed, this, [this] {
                exports_.showingFullScore = false;
                emit exportsChanged();
            });
    }
}

}  // namespace cadrillo
