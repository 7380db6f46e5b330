#include "app/parts/PartHistory.h"

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"

namespace cadrillo {

const PartHistory::History* PartHistory::history(const UUID& partID) const {
    const auto found = parts_.histories_.find(partID);
    return found == parts_.histories_.end() ? nullptr : &found->second;
}

bool PartHistory::hasUnsavedChanges(const InstrumentPart& part, const SongNode& song) {
    const auto saved = parts_.lastSaved_.find(part.id);
    if (saved == parts_.lastSaved_.end()) return false;
    const auto current = parts_.notes(part, song);
    if (!current) return false;
    return parts_.currentState(part, song, *current) != saved->second;
}

bool PartHistory::canUndo(const InstrumentPart& part, const SongNode& song) {
    const History* found = history(part.id);
    return found && found->canUndo() && !hasUnsavedChanges(part, song);
}

bool PartHistory::canRedo(const InstrumentPart& part, const SongNode& song) {
    const History* found = history(part.id);
    return found && found->canRedo() && !hasUnsavedChanges(part, song);
}

template <class Move>
void PartHistory::restore(const InstrumentPart& givenPart, const SongNode& givenSong, Move move) {
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const auto current = parts_.notes(part, song);
    if (!current) return;
    parts_.forgetHistoryIfChanged(part, song, *current);
    const auto found = parts_.histories_.find(part.id);
    if (found == parts_.histories_.end()) return;
    const std::optional<PartState> state = move(found->second);
    if (!state) return;
    parts_.selections_[part.id].clear();
    parts_.notify();
    parts_.save(*state, part, song);
    parts_.scoreTexts_->refreshScoreTextEntry(part, song);
}

void PartHistory::undo(const InstrumentPart& part, const SongNode& song) {
    restore(part, song, [](History& history) { return history.undo(); });
}

void PartHistory::redo(const InstrumentPart& part, const SongNode& song) {
    restore(part, song, [](History& history) { return history.redo(); });
}

void PartHistory::goToHistoryEntry(const InstrumentPart& part, const SongNode& song,
                                   std::int64_t position) {
    restore(part, song, [position](History& history) { return history.jump(position); });
}

}  // namespace cadrillo
