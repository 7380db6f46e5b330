#include "app/parts/PartHistory.h"

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"

namespace cadrillo {

const PartHistory::History* PartHistory::history(const UUID& partID) const {
    const PartDocument* document = parts_.existingDocument(partID);
    return document && document->history ? &*document->history : nullptr;
}

bool PartHistory::hasUnsavedChanges(const InstrumentPart& part, const SongNode& song) {
    const PartDocument* document = parts_.existingDocument(part.id);
    if (!document || !document->lastSaved) return false;
    const PartState saved = *document->lastSaved;
    const auto current = parts_.notes(part, song);
    if (!current) return false;
    return parts_.currentState(part, song, *current) != saved;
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
    PartDocument* document = parts_.existingDocument(part.id);
    if (!document || !document->history) return;
    const std::optional<PartState> state = move(*document->history);
    if (!state) return;
    document->selection.clear();
    emit parts_.selectionChanged(part.id);
    emit parts_.historyChanged(part.id);
    parts_.save(*state, part, song);
    parts_.scoreTextEditing().refreshScoreTextEntry(part, song);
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
