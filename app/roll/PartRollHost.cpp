#include "app/roll/PartRollHost.h"

#include <utility>

#include "app/parts/PartRecording.h"
#include "app/parts/PartsPlayer.h"

namespace cadrillo {

PartRollHost::PartRollHost(PartsModel& parts, InstrumentPart part, SongNode song, QObject* parent)
    : RollHost(parent), parts_(parts), part_(std::move(part)), song_(std::move(song)) {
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
    std::vector<HistoryName> names;
    if (const PartsModel::History* history = parts_.undoHistory().history(part_.id))
        for (const auto& item : history->items())
            names.push_back(HistoryName{item.name, item.undone});
    seen.history = std::move(names);
    seen.canUndo = parts_.undoHistory().canUndo(part_, song_);
    seen.canRedo = parts_.undoHistory().canRedo(part_, song_);
    seen.playing = isPlaying();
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

double PartRollHost::partLength() const {
    return part_.lengthInQuarters(song_.meta.timeSignature).value();
}

NoteSelection PartRollHost::selection() const {
    return parts_.settings().selection(part_);
}

void PartRollHost::setSelection(const NoteSelection& selection) {
    parts_.settings().setSelection(selection, part_);
}

double PartRollHost::cursor() const {
    return parts_.settings().cursor(part_);
}

void PartRollHost::setCursor(double position) {
    parts_.settings().setCursor(part_, position);
}

double PartRollHost::position() const {
    return parts_.settings().position(part_, song_);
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

bool PartRollHost::canUndo() const {
    return parts_.undoHistory().canUndo(part_, song_);
}

bool PartRollHost::canRedo() const {
    return parts_.undoHistory().canRedo(part_, song_);
}

std::optional<std::string> PartRollHost::undoName() const {
    if (!canUndo()) return std::nullopt;
    const PartsModel::History* history = parts_.undoHistory().history(part_.id);
    return history->entries()[history->applied() - 1].name;
}

std::optional<std::string> PartRollHost::redoName() const {
    if (!canRedo()) return std::nullopt;
    const PartsModel::History* history = parts_.undoHistory().history(part_.id);
    return history->entries()[history->applied()].name;
}

void PartRollHost::undo() {
    parts_.undoHistory().undo(part_, song_);
}

void PartRollHost::redo() {
    parts_.undoHistory().redo(part_, song_);
}

void PartRollHost::goToHistoryEntry(std::int64_t position) {
    parts_.undoHistory().goToHistoryEntry(part_, song_, position);
}

std::optional<double> PartRollHost::playPosition() const {
    return parts_.player().playPosition(part_, song_);
}

bool PartRollHost::isPlaying() const {
    const auto& playing = parts_.playing();
    if (!playing) return false;
    if (*playing == PartsModel::Playing::part(part_.id)) return true;
    return *playing == PartsModel::Playing::song(song_.meta.id) && !part_.muted;
}

void PartRollHost::togglePlay() {
    if (parts_.playing() == PartsModel::Playing::part(part_.id)) {
        parts_.player().stop();
        return;
    }
    parts_.player().playPart(song_, part_.id);
}

void PartRollHost::returnToStart() {
    parts_.player().returnToStart(part_.id, song_);
}

void PartRollHost::previewNote(std::uint8_t pitch) {
    parts_.player().preview(pitch, part_);
}

void PartRollHost::keyDown(std::uint8_t pitch, std::uint8_t velocity) {
    parts_.recording().keyDown(pitch, velocity, part_, false);
}

void PartRollHost::keyUp(std::uint8_t pitch) {
    parts_.recording().keyUp(pitch);
}

std::optional<QuantizeSettings> PartRollHost::quantizeSettings() const {
    return parts_.settings().timing(part_, song_).quantize;
}

std::optional<GateTime> PartRollHost::gateTime() const {
    return parts_.settings().timing(part_, song_).gate;
}

std::optional<PartExpression> PartRollHost::expression() const {
    return parts_.settings().expression(part_, song_);
}

void PartRollHost::quantize(const std::optional<QuantizeSettings>& settings) {
    parts_.settings().quantize(settings, part_, song_);
}

void PartRollHost::applyGateTime(const std::optional<GateTime>& gate) {
    parts_.settings().applyGateTime(gate, part_, song_);
}

void PartRollHost::applyExpression(const std::optional<PartExpression>& expression) {
    parts_.settings().applyExpression(expression, part_, song_);
}

void PartRollHost::commitControllers(const std::vector<ControllerEvent>& events,
                                     const std::optional<std::vector<PartNote>>& notes,
                                     const std::string& name) {
    parts_.applyControllerEdit(events, notes, name, part_, song_);
}

}  // namespace cadrillo
