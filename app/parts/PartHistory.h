#pragma once

// The undo history of each part: what can be undone or redone, and the moves through it,
// each written back through the parts model. A companion of the parts model.

#include <cstdint>
#include <optional>
#include <string>

#include "app/parts/PartState.h"
#include "core/editing/EditHistory.h"
#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartHistory {
  public:
    using History = EditHistory<PartState>;

    explicit PartHistory(PartsModel& parts) : parts_(parts) {}

    const History* history(const UUID& partID) const;
    bool canUndo(const InstrumentPart& part, const SongNode& song);
    bool canRedo(const InstrumentPart& part, const SongNode& song);
    // The names of the steps undo and redo would take; none while they can't.
    std::optional<std::string> undoName(const InstrumentPart& part, const SongNode& song);
    std::optional<std::string> redoName(const InstrumentPart& part, const SongNode& song);
    // Whether the part's files changed since the model last wrote them.
    bool hasUnsavedChanges(const InstrumentPart& part, const SongNode& song);
    // The moves take the part and its song by id, as the parts model's commits do.
    void undo(UUID partID, UUID songID);
    void redo(UUID partID, UUID songID);
    void goToHistoryEntry(UUID partID, UUID songID, std::int64_t position);

  private:
    // Undo, redo and jumps: the state the history gives is written back.
    template <class Move>
    void restore(UUID partID, UUID songID, Move move);

    PartsModel& parts_;
};

}  // namespace cadrillo
