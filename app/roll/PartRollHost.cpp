/*
 * Stands between a note editor and the parts model for one part of one song. Edits go straight to
 * the model without touching the copies held here; the model's signals then bring the change back,
 * the take methods refresh the copies, and the host emits its own signals. That way a change made
 * in another view of the part arrives by the same path as one made here. update() swaps the part
 * or song and decides how much has to be taken again.
 */
#include "app/roll/PartRollHost.h"

#include <utility>

namespace cadrillo {

// The companions get `*this` while the host is still being built, so the part and song are set
// before them. The lists are filled before the signals are connected, so a getter has an answer
// from the start.
PartRollHost::PartRollHost(PartsModel& parts, InstrumentPart part, SongNode song, QObject* parent)
    : RollHost(parent),
      parts_(parts),
      part_(std::move(part)),
      song_(std::move(song)),
      history_(std::make_unique<PartRollHistory>(*this)),
      transport_(std::make_unique<PartRollTransport>(*this)),
      settings_(std::make_unique<PartRollSettings>(*this)) {
    // If the model has no notes to give, the roll shows an empty list.
    notes_ = parts_.notes(part_, song_).value_or(std::vector<PartNote>{});
    selection_ = parts_.settings().selection(part_);
    controllers_ = parts_.controllers(part_, song_);
    historyNames_ = names(parts_.undoHistory().history(part_.id));
    playing_ = transport_->isPlaying();
    // Only this part's changes, each to its own signals.
    const auto mine = [this](auto then) {
        // The slot outlives the constructor, so it holds its own copies of `this` and the member
        // pointer. `then` may be a take method or, as for the cursor, a signal passed straight on.
        return [this, then](const UUID& partID) {
            if (partID == part_.id) (this->*then)();
        };
    };
    connect(&parts_, &PartsModel::notesChanged, this, mine(&PartRollHost::takeNotes));
    connect(&parts_, &PartsModel::historyChanged, this, mine(&PartRollHost::takeHistory));
    connect(&parts_, &PartsModel::selectionChanged, this, mine(&PartRollHost::takeSelection));
    connect(&parts_, &PartsModel::cursorChanged, this, mine(&PartRollHost::cursorChanged));
    // The default note is kept among the model's settings, so one signal of the model becomes two
    // of the host.
    connect(&parts_, &PartsModel::settingsChanged, this, [this](const UUID& partID) {
        if (partID != part_.id) return;
        emit defaultNoteChanged();
        emit settingsChanged();
    });
    // The clipboard is shared by all parts, so there is no part to filter by.
    connect(&parts_, &PartsModel::clipboardChanged, this, &PartRollHost::clipboardChanged);
    connect(&parts_, &PartsModel::playingChanged, this, &PartRollHost::takePlaying);
}

// A part without a history gives an empty list, not nullopt.
std::optional<std::vector<RollHistory::HistoryName>> PartRollHost::names(
    const PartsModel::History* history) {
    std::vector<RollHistory::HistoryName> out;
    if (history)
        for (const auto& item : history->items())
            out.push_back(RollHistory::HistoryName{item.name, item.undone});
    return out;
}

void PartRollHost::update(const InstrumentPart& part, const SongNode& song) {
    const bool replaced = part.id != part_.id || song.url != song_.url;
    // Another id, song folder or file name means other notes. A part with the same id and file
    // but, say, a new name only leads to materialChanged, and the lists are kept.
    const bool otherFiles = replaced || part.file != part_.file;
    bool changed = false;
    if (!(part == part_)) {
        part_ = part;
        changed = true;
    }
    if (!(song.meta == song_.meta && song.url == song_.url)) {
        song_ = song;
        changed = true;
    }
    // By now part() and song() give the new material, but notes() and the other lists are still
    // the old ones until takeAll() runs at the end.
    if (replaced) emit materialReplaced();
    if (!changed) return;
    emit materialChanged();
    if (otherFiles) takeAll();
}

// All three copies are renewed before the first signal, so a listener to notesChanged never sees
// new notes with a selection made for the old ones.
void PartRollHost::takeNotes() {
    notes_ = parts_.notes(part_, song_).value_or(std::vector<PartNote>{});
    selection_ = parts_.settings().selection(part_);
    std::vector<ControllerEvent> controllers = parts_.controllers(part_, song_);
    // Notes and events are one concern of the model; the lanes redraw only for theirs.
    const bool controllersMoved = controllers != controllers_;
    controllers_ = std::move(controllers);
    emit notesChanged();
    if (controllersMoved) emit controllersChanged();
    // Whether a step can be undone looks at the notes.
    emit historyChanged();
}

void PartRollHost::takeSelection() {
    selection_ = parts_.settings().selection(part_);
    emit selectionChanged();
}

void PartRollHost::takeHistory() {
    historyNames_ = names(parts_.undoHistory().history(part_.id));
    emit historyChanged();
}

// The model reports playing for all parts, so the signal goes out only when this part's own state
// has flipped.
void PartRollHost::takePlaying() {
    const bool playing = transport_->isPlaying();
    if (playing == playing_) return;
    playing_ = playing;
    emit playingChanged();
}

// takeNotes() renews the selection without announcing it, so selectionChanged is emitted here.
// Controllers and playing are still announced only if they differ from before.
void PartRollHost::takeAll() {
    takeNotes();  // takes the selection with the notes
    takeHistory();
    emit selectionChanged();
    emit cursorChanged();
    emit defaultNoteChanged();
    emit settingsChanged();
    takePlaying();
}

// The length in quarters depends on the song's time signature as well as on the part.
QuarterNotes PartRollHost::partLength() const {
    return part_.lengthInQuarters(song_.meta.timeSignature);
}

// `selection_` isn't set here; it is read back from the model when selectionChanged arrives.
void PartRollHost::setSelection(const NoteSelection& selection) {
    parts_.settings().setSelection(selection, part_);
}

QuarterNotes PartRollHost::cursor() const {
    return QuarterNotes(parts_.settings().cursor(part_));
}

void PartRollHost::setCursor(QuarterNotes position) {
    parts_.settings().setCursor(part_, position.value());
}

QuarterNotes PartRollHost::position() const {
    return QuarterNotes(parts_.settings().position(part_, song_));
}

PartNote PartRollHost::defaultNote() const {
    return parts_.settings().defaultNote(part_, song_);
}

void PartRollHost::setDefaultNote(const PartNote& note) {
    parts_.settings().setDefaultNote(note, part_.id, song_.id());
}

std::optional<NoteClip> PartRollHost::clipboard() const {
    return parts_.settings().clipboard();
}

void PartRollHost::setClipboard(const std::optional<NoteClip>& clip) {
    parts_.settings().setClipboard(clip);
}

// Notes and selection go to the model in one call under one name. `notes_` changes only once the
// model reports notesChanged.
void PartRollHost::commitEdit(NoteEdit edit, const std::string& name) {
    parts_.applyEdit(edit.notes, edit.selection, name, part_.id, song_.id());
}

}  // namespace cadrillo
