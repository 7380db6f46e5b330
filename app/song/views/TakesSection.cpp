/*
 * Draws the takes card of a song as one vertical layout: a recording row, job rows, take rows, and
 * a stretch that comes last. Most model signals go through one queued rebuild(), which plans rows
 * from song_ and the stored fold state, keeps the rows that still look right and makes the others
 * anew. The first build instead parks its plans in pending_, and buildSomeRows() works them off by
 * timer until built() is emitted. A rebuild during that time empties pending_ and makes the
 * remaining rows itself. song_ is a copy, so readSong() has to run before a rebuild that should
 * show a changed song.
 */
#include "app/song/views/TakesSection.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "app/analysis/StemSplitModel.h"
#include "app/follow/TakeFollowing.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartsModel.h"
#include "app/song/views/TakeRow.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/RecordingControls.h"
#include "app/takes/views/RecordingRow.h"
#include "core/model/TakeList.h"

namespace cadrillo {

namespace {

QLabel* mutedText(const QString& text, double size) {
    auto* label = new QLabel(text);
    label->setFont(Font::text(size));
    Color::setTextColor(label, Color::mutedInk());
    return label;
}

// An empty progress gives the range 0 to 0, which Qt draws as a busy bar without a measure.
// Otherwise the scale of 1000 moves in tenths of a percent: 0.425 is set as 425.
QProgressBar* bar(std::optional<double> progress) {
    auto* out = new QProgressBar;
    out->setTextVisible(false);
    out->setMaximumWidth(TakesSection::progressWidth);
    out->setFixedHeight(6);
    if (progress) {
        out->setRange(0, 1000);
        out->setValue(static_cast<int>(std::lround(*progress * 1000)));
    } else {
        out->setRange(0, 0);
    }
    return out;
}

QString quoted(const std::string& title) {
    return QString::fromUtf8("“") + QString::fromStdString(title) + QString::fromUtf8("”");
}

}  // namespace

TakesSection::TakesSection(const ViewEnvironment& environment, SongNode song, QWidget* menu,
                           QWidget* parent)
    : QWidget(parent), environment_(environment), song_(std::move(song)) {
    setObjectName("takesSection");
    controls_ = new RecordingControls(*environment_.takes, *environment_.metronome,
                                      environment_.model->defaults(), menu);
    controls_->setSong(song_);
    controls_->onImport = [this] {
        const QStringList picked = QFileDialog::getOpenFileNames(
            this, "Import", FileDialogFolder::start(QStandardPaths::MusicLocation),
            "Audio (*.wav *.aif *.aiff *.mp3 *.m4a *.caf *.aac)");
        std::vector<std::filesystem::path> files;
        for (const QString& file : picked)
            files.emplace_back(file.toStdString());
        // A cancelled dialog returns an empty list, and then nothing is imported.
        if (!files.empty()) importFiles(files);
    };
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);

    const auto later = [this] {
        // Several models change together; one rebuild after them is enough.
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change signalled while it runs queues another turn
            // instead of being lost.
            rebuildQueued_ = false;
            rebuild();
        });
    };
    TakesModel& takes = *environment_.takes;
    // The song is read at once and only the drawing waits, so an action taken before the queued
    // rebuild already works on the new snapshot.
    connect(environment_.model, &AppModel::snapshotChanged, this, [this, later] {
        readSong();
        later();
    });
    connect(&takes.recording(), &TakeRecording::recordingSongIDChanged, this, later);
    connect(&TakeFollowing::of(takes), &TakeFollowing::followJobChanged, this, later);
    connect(&TakeFollowing::of(takes), &TakeFollowing::followMessageChanged, this, later);
    // An application without a splitter or parts model shows no job rows of theirs.
    if (environment_.stems) connect(environment_.stems, &StemSplitModel::jobChanged, this, later);
    if (environment_.parts) connect(environment_.parts, &PartsModel::noteJobChanged, this, later);
    // A timer, not posted calls, so the window's repaints and the page's other timers come
    // between the turns; started again after each turn's rows, so what fell due meanwhile
    // goes first.
    rowTimer_ = new QTimer(this);
    rowTimer_->setSingleShot(true);
    rowTimer_->setInterval(0);
    connect(rowTimer_, &QTimer::timeout, this, &TakesSection::buildSomeRows);
    // Called directly, not queued: the card has its job rows or empty text as soon as it is
    // constructed, and the timer for the take rows is already running if there are takes.
    rebuild();
}

// Being a set, the result drops repeated ids and is sorted, which gives toggled() its stable
// order. "b,,a,b" reads as a and b, and an empty text means every take is folded.
std::set<QString> TakesSection::openSplits(const QString& stored) {
    std::set<QString> out;
    for (const QString& piece : stored.split(',', Qt::SkipEmptyParts))
        out.insert(piece);
    return out;
}

QString TakesSection::toggled(const QString& stored, const QString& id) {
    std::set<QString> open = openSplits(stored);
    // erase() returns how many ids it removed, so 0 means the take was folded and is now to be
    // opened. Toggling "b" turns "a,b" into "a", and "a" into "a,b".
    if (!open.erase(id)) open.insert(id);
    return QStringList(open.begin(), open.end()).join(',');
}

QString TakesSection::splitText(const QString& title, double progress) {
    // The cast cuts off rather than rounds: 0.999 shows as 99%, so 100% doesn't appear before the
    // progress reaches 1.
    const auto percent = static_cast<long long>(progress * 100);
    return QString::fromUtf8("Splitting “") + title + QString::fromUtf8("” into parts… ") +
           QString::number(percent) + "%";
}

QString TakesSection::storedOpenSplits() const {
    return QString::fromStdString(environment_.model->defaults().data(openSplitsKey).value_or(""));
}

// The new text has to be stored before rebuild(), because plannedRows() reads the fold state back
// from the defaults and takes no argument for it.
void TakesSection::toggleParts(const UUID& takeID) {
    const QString text = toggled(storedOpenSplits(), QString::fromStdString(takeID.text()));
    environment_.model->defaults().setData(openSplitsKey, text.toStdString());
    rebuild();
}

void TakesSection::importFiles(const std::vector<std::filesystem::path>& files) {
    const std::vector<Take> imported = environment_.models->takes.importTakes(files, song_.meta.id);
    // Read again between the import and the analysis, so that startAnalysis() is handed the song
    // as the snapshot has it after the import, not the copy from before.
    readSong();
    for (const Take& take : imported)
        environment_.takes->startAnalysis(take, song_, true);
}

std::optional<std::string> TakesSection::undoName() const {
    return environment_.models ? environment_.models->takes.undoName(song_.meta.id) : std::nullopt;
}

std::optional<std::string> TakesSection::redoName() const {
    return environment_.models ? environment_.models->takes.redoName(song_.meta.id) : std::nullopt;
}

void TakesSection::undo() {
    if (environment_.models) environment_.models->takes.undoDelete(song_.meta.id);
}

// Playback is paused only when the item playing is the very take about to go; another take plays
// on. The pause comes before redoDelete(), while the take is still there.
void TakesSection::redo() {
    if (!environment_.models) return;
    LibraryTakes& takes = environment_.models->takes;
    // As a deletion from the take's menu: the take stops playing first.
    if (const auto again = takes.takeToDeleteAgain(song_.meta.id);
        again && environment_.takes->nowPlayingItem() == again->id)
        environment_.takes->pausePlayback();
    takes.redoDelete(song_.meta.id);
}

void TakesSection::readSong() {
    // When the snapshot no longer holds the song, the last copy stays, so the card can still draw
    // itself.
    if (const SongNode* now = environment_.model->snapshot().song(song_.meta.id)) song_ = *now;
}

// Appends a line to the end of body_, so the order of calls is the order on screen. An empty stop
// makes an "OK" button that does nothing by itself; the caller connects what it should do, as
// addJobRows() does for the follow notice.
QWidget* TakesSection::jobRow(QWidget* progress, const QString& text, std::function<void()> stop) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(progress);
    QLabel* label = mutedText(text, 12);
    label->setObjectName("jobText");
    label->setWordWrap(true);
    line->addWidget(label, 1);
    // The label is chosen before stop is moved into the click handler below, since a moved-from
    // function can't be relied on to tell whether it was set.
    auto* button = new QPushButton(stop ? "Stop" : "OK");
    button->setFlat(true);
    connect(button, &QPushButton::clicked, row, [stop = std::move(stop)] {
        if (stop) stop();
    });
    line->addWidget(button);
    body_->addWidget(row);
    return row;
}

// Turns the listed takes into rows in TakeList's order. A take with four split parts gives one row
// while folded, with parts at 4, and five rows once its id is in the stored text.
std::vector<TakesSection::RowPlan> TakesSection::plannedRows(const std::vector<Take>& listed) {
    const std::set<QString> open = openSplits(storedOpenSplits());
    const auto isListed = [&](const UUID& id) {
        return std::any_of(listed.begin(), listed.end(), [&](const Take& t) { return t.id == id; });
    };
    std::vector<RowPlan> out;
    for (const Take& take : TakeList::rowOrder(listed)) {
        // A take counts as a part only if the take it came from is another one in this list. When
        // that one is gone, or a take names itself, it gets a row of its own instead of vanishing
        // under a parent that has no row.
        const bool hasParent = take.stemOf && *take.stemOf != take.id && isListed(*take.stemOf);
        if (hasParent) {
            if (open.contains(QString::fromStdString(take.stemOf->text())))
                out.push_back({take, 0, false, {}});
            continue;
        }
        // Leaves out a take that names itself, matching the test above, so the count doesn't
        // promise a part that is drawn as a row of its own.
        const auto parts = std::count_if(listed.begin(), listed.end(), [&](const Take& t) {
            return t.stemOf == take.id && t.id != take.id;
        });
        // Copied for the toggle, which runs on a later click, when the loop's take no longer
        // exists.
        const UUID id = take.id;
        out.push_back({take, static_cast<int>(parts),
                       open.contains(QString::fromStdString(id.text())),
                       [this, id] { toggleParts(id); }});
    }
    return out;
}

// Works in a fixed order: plan the rows, match them with those on screen, move the focus off what
// goes, empty the layout, then fill it again from top to bottom. Widgets that aren't in kept are
// destroyed, so whatever should survive must be in there before the layout is emptied.
void TakesSection::rebuild() {
    controls_->setSong(song_);
    const UUID songID = song_.meta.id;
    TakesModel& takes = *environment_.takes;
    const std::vector<Take> listed = song_.takes();
    std::vector<RowPlan> planned = plannedRows(listed);
    // A change while the first build goes on draws the card whole.
    const bool wasBuilding = isBuilding();
    // wasBuilding has to be taken before this, as isBuilding() only looks at pending_. The dropped
    // plans are not lost: planned lists every row again, and the rows already made are in rows_ to
    // be matched.
    rowTimer_->stop();
    pending_.clear();

    // The rows that look as they would be drawn now stay, with what the user does in them
    // (a title being typed, an open question, the lanes' selection); only the others are
    // drawn anew. A take's row is the row for its id.
    std::map<UUID, TakeRow*> old;
    for (TakeRow* row : rows_)
        old.emplace(row->take().id, row);
    std::vector<TakeRow*> rows;
    std::set<QWidget*> kept;
    // The first build makes no take row here. Its plans all wait in pending_, and clearing the
    // moved-from vector makes sure the loop below has nothing to do.
    if (firstBuild_) {
        pending_ = std::move(planned);
        planned.clear();
    }
    for (RowPlan& plan : planned) {
        if (const auto found = old.find(plan.take.id);
            found != old.end() &&
            found->second->looksAsDrawnFor(plan.take, song_, plan.parts, plan.partsOpen)) {
            TakeRow* const row = found->second;
            // Taken out of the map so that one widget can't be used for two plans. The pointer is
            // copied first because erasing ends the iterator.
            old.erase(found);
            row->setSong(song_);
            kept.insert(row);
            rows.push_back(row);
            continue;
        }
        rows.push_back(new TakeRow(environment_, plan.take, song_, plan.parts, plan.partsOpen,
                                   std::move(plan.onToggle)));
    }
    const bool recordingHere = takes.recording().recordingSongID() == songID;
    if (recordingHere && recording_) kept.insert(recording_);

    // A control of a row that goes and holds the focus would, as it hides, hand it on to
    // the next widget of the window, and the page's scroll area would scroll there. The
    // focus waits on the section and goes to the same control of the take's new row.
    std::optional<std::pair<UUID, qsizetype>> focusedAt;
    // The control is remembered by its take's id and its index among the row's child widgets,
    // since the widget itself is about to go. Nothing is moved when the focus is in a kept row or
    // outside the section.
    QWidget* const focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) &&
        std::none_of(kept.begin(), kept.end(),
                     [&](const QWidget* widget) { return widget->isAncestorOf(focused); })) {
        for (TakeRow* row : rows_)
            if (row->isAncestorOf(focused))
                focusedAt.emplace(row->take().id, row->findChildren<QWidget*>().indexOf(focused));
        setFocus(Qt::OtherFocusReason);
    }
    while (QLayoutItem* item = body_->takeAt(0)) {
        // The click that asked for the rebuild may come from a widget of a row that goes.
        if (QWidget* widget = item->widget(); widget && !kept.contains(widget)) {
            // deleteLater() waits for the event loop, so the widget is hidden now to keep it from
            // showing beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // Deletes the layout's own item, not the widget in it; kept rows live on and are added
        // again below.
        delete item;
    }
    rows_ = std::move(rows);
    if (!recordingHere) recording_ = nullptr;
    empty_ = nullptr;
    // Job rows are never in kept, so these pointers refer to widgets on their way out.
    // addJobRows() sets again those whose job still runs for this song.
    noteRow_ = followRow_ = followNotice_ = splitRow_ = nullptr;

    if (recordingHere) {
        if (!recording_) recording_ = new RecordingRow(takes);
        body_->addWidget(recording_);
    }
    addJobRows();
    for (TakeRow* row : rows_)
        body_->addWidget(row);
    // Asks listed rather than rows_, which is also empty in the first build of a song that has
    // takes.
    if (listed.empty() && !recordingHere) {
        empty_ =
            mutedText("No takes yet. Press Record (Ctrl+R) or drop audio files on this page.", 13);
        // A narrow card shows it on more lines rather than growing past its frame.
        empty_->setWordWrap(true);
        body_->addWidget(empty_);
    }
    // Must stay the last item: buildSomeRows() counts back from the end to find where its rows go.
    body_->addStretch(1);
    // Shown at once, not later from the event loop: the section never stands empty in a
    // layout pass, so the page around it keeps its height and its scroll position.
    for (int i = 0; i < body_->count(); ++i)
        if (QWidget* widget = body_->itemAt(i)->widget()) widget->show();
    // Without takes there is nothing pending, so no timer starts and built() isn't emitted;
    // isBuilding() is already false then.
    if (firstBuild_) {
        firstBuild_ = false;
        if (isBuilding()) rowTimer_->start();
    } else if (wasBuilding) {
        // This rebuild made the rows the first build still owed, so it reports the end that
        // buildSomeRows() would have reported.
        emit built();
    }
    // The focus stays on the section when the take has no row any more, or when the index no
    // longer leads to a widget that accepts focus.
    if (!focusedAt) return;
    for (TakeRow* row : rows_) {
        if (row->take().id != focusedAt->first) continue;
        const QList<QWidget*> widgets = row->findChildren<QWidget*>();
        const qsizetype at = focusedAt->second;
        if (at >= 0 && at < widgets.size() && widgets[at]->focusPolicy() != Qt::NoFocus)
            widgets[at]->setFocus(Qt::OtherFocusReason);
    }
}

// Makes at most rowsPerTurn rows, then restarts the timer while plans remain. With 2 a turn, five
// takes need three turns of 2, 2 and 1, and built() follows the third.
void TakesSection::buildSomeRows() {
    const std::size_t count = std::min(rowsPerTurn, pending_.size());
    // Under the rows made so far, above the stretch that ends the card.
    int at = body_->count() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        RowPlan& plan = pending_[i];
        auto* row = new TakeRow(environment_, plan.take, song_, plan.parts, plan.partsOpen,
                                std::move(plan.onToggle));
        rows_.push_back(row);
        body_->insertWidget(at++, row);
        row->show();
    }
    // Erased only after the loop, because plan refers into pending_. isBuilding() below depends on
    // the shortened list.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    if (isBuilding()) {
        rowTimer_->start();
        return;
    }
    emit built();
}

// Adds a row for each kind of job that belongs to this song; one running for another song is
// passed over. Called by rebuild() after the recording row and before the take rows, which gives
// the rows their place.
void TakesSection::addJobRows() {
    const UUID songID = song_.meta.id;
    PartNoteJobs& notes = environment_.parts->noteJobs();
    if (const auto& job = notes.noteJob(); job && job->songID == songID) {
        // Only this stage shows its measured progress; in any other the bar is a busy one.
        const bool finding = job->stage == NoteJob::findingNotes;
        noteRow_ = jobRow(bar(finding ? std::optional(job->progress) : std::nullopt),
                          QString::fromStdString(job->stage) + QString::fromUtf8(" in ") +
                              quoted(job->title) + QString::fromUtf8("…"),
                          [this] {
                              // The task is looked up on the click, so the one current at that
                              // moment is stopped. The copied stop_source shares its stop state
                              // with the original, so asking the copy reaches the running job. The
                              // row itself stays until a rebuild finds the job gone.
                              if (const auto& task = environment_.parts->noteJobs().noteTask())
                                  std::stop_source(*task).request_stop();
                          });
    }
    TakeFollowing& following = TakeFollowing::of(*environment_.takes);
    if (const auto& job = following.followJob(); job && job->songID == songID)
        followRow_ = jobRow(
            bar(std::nullopt),
            QString::fromStdString(job->stage) + " " + quoted(job->title) + QString::fromUtf8("…"),
            [this] { TakeFollowing::of(*environment_.takes).cancelFollow(); });
    if (const auto& message = following.followMessage(); message && message->songID == songID) {
        // An empty widget stands in for the bar and no stop function is passed, which makes the
        // button read "OK". It is the row's only push button, so findChild() can't pick a wrong
        // one; its click clears the message.
        followNotice_ = jobRow(new QWidget, message->text, {});
        connect(followNotice_->findChild<QPushButton*>(), &QPushButton::clicked, this,
                [this] { TakeFollowing::of(*environment_.takes).setFollowMessage(std::nullopt); });
    }
    if (environment_.stems) {
        if (const auto& job = environment_.stems->job(); job && job->songID == songID)
            splitRow_ =
                jobRow(bar(job->progress),
                       splitText(QString::fromStdString(job->takeTitle), job->progress), [this] {
                           if (const auto& task = environment_.stems->task())
                               std::stop_source(*task).request_stop();
                       });
    }
}

}  // namespace cadrillo
