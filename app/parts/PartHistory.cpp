/*
 * Answers what can be undone or redone in a part and carries out the moves. The history itself
 * lies in the part's document in the parts model, so each call looks it up afresh. Undo, redo and
 * jumps share restore, which differs between them by the move it is handed and saves the state
 * that move gives back.
 */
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
    // Copied before notes() is called, so the comparison holds to this state even if that call
    // changes the document. A part without a saved state, or whose notes can't be had, counts as
    // unchanged.
    const PartState saved = *document->lastSaved;
    const auto current = parts_.notes(part, song);
    if (!current) return false;
    return parts_.currentState(part, song, *current) != saved;
}

bool PartHistory::canUndo(const InstrumentPart& part, const SongNode& song) {
    const History* found = history(part.id);
    // Steps are refused while the files differ from what was last written, since a step would
    // write an older state over those changes.
    return found && found->canUndo() && !hasUnsavedChanges(part, song);
}

bool PartHistory::canRedo(const InstrumentPart& part, const SongNode& song) {
    const History* found = history(part.id);
    return found && found->canRedo() && !hasUnsavedChanges(part, song);
}

std::optional<std::string> PartHistory::undoName(const InstrumentPart& part, const SongNode& song) {
    // canUndo has just found a history, hence no null test on the pointer.
    return canUndo(part, song) ? history(part.id)->undoName() : std::nullopt;
}

std::optional<std::string> PartHistory::redoName(const InstrumentPart& part, const SongNode& song) {
    return canRedo(part, song) ? history(part.id)->redoName() : std::nullopt;
}

template <class Move>
void PartHistory::restore(UUID partID, UUID songID, Move move) {
    // The part and song references below point into this holder, so it must live to the end of the
    // method.
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const auto current = parts_.notes(part, song);
    if (!current) return;
    parts_.forgetHistoryIfChanged(part, song, *current);
    // Looked up after forgetHistoryIfChanged, which may leave no history to move through.
    PartDocument* document = parts_.existingDocument(part.id);
    if (!document || !document->history) return;
    const std::optional<PartState> state = move(*document->history);
    if (!state) return;
    // The selection was made on the notes before the move, so it is cleared before the restored
    // state is saved.
    document->selection.clear();
    emit parts_.selectionChanged(part.id);
    emit parts_.historyChanged(part.id);
    parts_.save(*state, partID, songID);
    parts_.scoreTextEditing().refreshScoreTextEntry(part, song);
}

void PartHistory::undo(UUID partID, UUID songID) {
    restore(partID, songID, [](History& history) { return history.undo(); });
}

void PartHistory::redo(UUID partID, UUID songID) {
    restore(partID, songID, [](History& history) { return history.redo(); });
}

void PartHistory::goToHistoryEntry(UUID partID, UUID songID, std::int64_t position) {
    restore(partID, songID, [position](History& history) { return history.jump(position); });
}

}  // namespace cadrillo
