#include "app/roll/PartRollHost.h"

#include <utility>

namespace cadrillo {

PartRollHost::PartRollHost(PartsModel& parts, InstrumentPart part, SongNode song, QObject* parent)
    : RollHost(parent),
      parts_(parts),
      part_(std::move(part)),
      song_(std::move(song)),
      history_(std::make_unique<PartRollHistory>(*this)),
      transport_(std::make_unique<PartRollTransport>(*this)),
      settings_(std::make_unique<PartRollSettings>(*this)) {
    seen_ = look();
    connect(&parts_, &PartsModel::changed, this, &PartRollHost::refresh);
}

void PartRollHost::update(const InstrumentPart& part, const SongNode& song) {
    const bool replaced = part.id != part_.id || song.url != song_.url;
    bool changed = false;
    if (!(part == part_)) {
        part_ = part;
        changed = true;
    }
    if (!(song.meta == song_.meta && song.url == song_.url)) {
        song_ = song;
        changed = true;
    }
    if (replaced) emit materialReplaced();
    if (!changed) return;
    emit materialChanged();
    refresh();
}

PartRollHost::Seen PartRollHost::look() const {
    Seen seen;
    seen.notes = parts_.notes(part_, song_).value_or(std::vector<PartNote>{});
    seen.controllers = parts_.controllers(part_, song_);
    seen.selection = parts_.settings().selection(part_);
    seen.cursor = parts_.settings().cursor(part_);
    seen.defaultNote = parts_.settings().defaultNote(part_, song_);
    seen.clipboard = parts_.settings().clipboard();
    std::vector<RollHistory::HistoryName> names;
    if (const PartsModel::History* history = parts_.undoHistory().history(part_.id))
        for (const auto& item : history->items())
            names.push_back(RollHistory::HistoryName{item.name, item.undone});
    seen.history = std::move(names);
    seen.canUndo = parts_.undoHistory().canUndo(part_, song_);
    seen.canRedo = parts_.undoHistory().canRedo(part_, song_);
    seen.playing = transport_->isPlaying();
    seen.timing = parts_.settings().timing(part_, song_);
    seen.expression = parts_.settings().expression(part_, song_);
    return seen;
}

void PartRollHost::refresh() {
    // Reading a part the first time fills the model's caches, which it announces.
    if (refreshing_) return;
    refreshing_ = true;
    Seen now = look();
    refreshing_ = false;
    const Seen was = std::exchange(seen_, std::move(now));
    const Seen& is = seen_;
    if (is.notes != was.notes) emit notesChanged();
    if (is.controllers != was.controllers) emit controllersChanged();
    if (is.selection != was.selection) emit selectionChanged();
    if (is.cursor != was.cursor) emit cursorChanged();
    if (!(is.defaultNote == was.defaultNote)) emit defaultNoteChanged();
    if (is.clipboard != was.clipboard) emit clipboardChanged();
    if (is.history != was.history || is.canUndo != was.canUndo || is.canRedo != was.canRedo)
        emit historyChanged();
    if (is.playing != was.playing) emit playingChanged();
    if (!(is.timing == was.timing) || is.expression != was.expression) emit settingsChanged();
}

QuarterNotes PartRollHost::partLength() const {
    return part_.lengthInQuarters(song_.meta.timeSignature);
}

NoteSelection PartRollHost::selection() const {
    return parts_.settings().selection(part_);
}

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
    parts_.settings().setDefaultNote(note, part_, song_);
}

std::optional<NoteClip> PartRollHost::clipboard() const {
    return parts_.settings().clipboard();
}

void PartRollHost::setClipboard(const std::optional<NoteClip>& clip) {
    parts_.settings().setClipboard(clip);
}

void PartRollHost::commitEdit(const NoteEdit& edit, const std::string& name) {
    parts_.applyEdit(edit.notes, edit.selection, name, part_, song_);
}

}  // namespace cadrillo
