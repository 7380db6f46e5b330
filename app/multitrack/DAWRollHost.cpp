/*
 * Shows an edit in the roll's own copy of the notes first and saves it afterwards. commitEdit()
 * replaces the copy and hands the session edit to write(), which runs its jobs one after another,
 * chained through last_. While saving_ is above zero load() reads nothing, and a read already
 * under way is dropped; once the last job is over, write() calls load() to bring the copy in line
 * with what was stored. follow() compares two looks at the model and turns the differences into
 * signals.
 */
#include "app/multitrack/DAWRollHost.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWFutures.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo {

namespace {

std::optional<NoteClip>& sessionClipboard() {
    static std::optional<NoteClip> clip;
    return clip;
}

}  // namespace

DAWRollHost::DAWRollHost(DAWModel& daw, UUID clipID, std::optional<std::string> key,
                         QObject* parent)
    : RollHost(parent),
      daw_(daw),
      clipID_(clipID),
      key_(std::move(key)),
      history_(std::make_unique<DAWRollHistory>(*this)),
      transport_(std::make_unique<DAWRollTransport>(*this)) {
    // look() asks history_ and transport_, so the first look has to wait until both exist. It
    // gives follow() a state to compare with.
    seen_ = look();
    connect(&daw_, &DAWModel::changed, this, &DAWRollHost::follow);
}

std::optional<DAWClip> DAWRollHost::clip() const {
    if (!daw_.session()) return std::nullopt;
    for (const DAWClip& clip : daw_.session()->clips)
        if (clip.id == clipID_) return clip;
    return std::nullopt;
}

DAWRollHost::Seen DAWRollHost::look() const {
    return {partLength(),         timeSignature(),      history_->canUndo(),    history_->canRedo(),
            history_->undoName(), history_->redoName(), transport_->isPlaying()};
}

void DAWRollHost::follow() {
    // seen_ is replaced before any signal goes out, so a slot that leads back here compares with
    // the new state and doesn't announce the same change twice.
    const Seen was = std::exchange(seen_, look());
    if (was.length != seen_.length || !(was.meter == seen_.meter)) emit materialChanged();
    if (was.canUndo != seen_.canUndo || was.canRedo != seen_.canRedo ||
        was.undoName != seen_.undoName || was.redoName != seen_.redoName)
        emit historyChanged();
    if (was.playing != seen_.playing) emit playingChanged();
}

// ---- Reading ----

QFuture<void> DAWRollHost::load() {
    // The write in flight reads the notes again when it is over.
    if (saving_ > 0) return readyFuture();
    const std::optional<DAWClip> hosted = clip();
    if (!hosted) return readyFuture();
    const std::int64_t generation = generation_;
    auto done = startedPromise<void>();
    whenFinished(daw_.clipNotes(*hosted), this,
                 [this, generation, done](const std::optional<std::vector<PartNote>>& read) {
                     done->finish();
                     // A write that started and ended during this read leaves saving_ at 0 again;
                     // only the generation then tells that the notes read may be older than that
                     // write.
                     if (saving_ > 0 || generation != generation_) return;
                     if (read && *read != notes_) {
                         setSelection(carrySelection(selection_, notes_, *read));
                         notes_ = *read;
                         emit notesChanged();
                     }
                     const bool readable = read.has_value();
                     if (loaded_ == readable && unreadable_ == !readable) return;
                     loaded_ = readable;
                     unreadable_ = !readable;
                     emit readingChanged();
                 });
    return done->future();
}

NoteSelection DAWRollHost::carrySelection(const NoteSelection& selection,
                                          const std::vector<PartNote>& before,
                                          const std::vector<PartNote>& after) {
    // A selection holds indices, which shift when notes come or go, so notes are matched by value.
    // With before = A, A, B, all selected, and after = B, A, the first A takes index 1, the second
    // A finds no free match and is dropped, and B takes index 0.
    NoteSelection carried;
    std::vector<bool> picked(after.size(), false);
    for (const std::int64_t index : selection) {
        if (index < 0 || index >= static_cast<std::int64_t>(before.size())) continue;
        const PartNote& note = before[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; i < after.size(); ++i)
            if (!picked[i] && after[i] == note) {
                picked[i] = true;
                carried.insert(static_cast<std::int64_t>(i));
                break;
            }
    }
    return carried;
}

// ---- The material ----

QuarterNotes DAWRollHost::partLength() const {
    const std::optional<DAWClip> hosted = clip();
    if (!hosted) return QuarterNotes(4);
    // Counts one pass of the material from its very beginning, not the loops: offset 2 and length
    // 4 give 6. It never falls below one quarter note.
    return std::max(QuarterNotes(1), hosted->offset + hosted->length);
}

TimeSignature DAWRollHost::timeSignature() const {
    return daw_.session() ? daw_.session()->timeSignature : TimeSignature::fourFour;
}

// ---- Selection, cursor, pencil note, clipboard ----

void DAWRollHost::setSelection(const NoteSelection& selection) {
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

void DAWRollHost::setCursor(QuarterNotes position) {
    if (position == cursor_) return;
    cursor_ = position;
    emit cursorChanged();
}

QuarterNotes DAWRollHost::position() const {
    return transport_->playPosition().value_or(cursor_);
}

void DAWRollHost::setDefaultNote(const PartNote& note) {
    if (note == defaultNote_) return;
    defaultNote_ = note;
    emit defaultNoteChanged();
}

std::optional<NoteClip> DAWRollHost::clipboard() const {
    return sessionClipboard();
}

void DAWRollHost::setClipboard(const std::optional<NoteClip>& clip) {
    sessionClipboard() = clip;
    emit clipboardChanged();
}

// ---- Edits ----

void DAWRollHost::commitEdit(NoteEdit edit, const std::string& name) {
    // An edit carries the whole list of notes, so one taken without a successful read could
    // replace notes the roll has never shown.
    if (!loaded_) return;
    const bool differs = edit.notes != notes_;
    // Copies the notes before the next line moves them out of the edit.
    std::vector edits{DAWEdit::setNotes(clipID_, edit.notes)};
    notes_ = std::move(edit.notes);
    if (differs) emit notesChanged();
    setSelection(edit.selection);
    write([this, edits = std::move(edits), name] {
        return daw_.editQueue().enqueue(
            [this, edits, name] { return daw_.editQueue().apply(edits, name); });
    });
}

void DAWRollHost::write(std::function<QFuture<void>()> job) {
    // The counters go up before the job runs, so reads under way are already outdated and follow()
    // can announce at once that Undo and Redo are off.
    ++generation_;
    ++saving_;
    follow();
    auto done = startedPromise<void>();
    const QFuture<void> previous = last_;
    last_ = done->future();
    auto run = [this, job = std::move(job), done] {
        whenFinished(job(), this, [this, done] {
            done->finish();
            // With two writes waiting saving_ is 2: the end of the first leaves 1 and reads
            // nothing, the end of the second reaches 0 and reads the notes once.
            if (--saving_ == 0) load();
            follow();
        });
    };
    if (previous.isValid() && !previous.isFinished())
        whenFinished(previous, this, std::move(run));
    else
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
}

}  // namespace cadrillo
