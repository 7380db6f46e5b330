#pragma once

// A roll host's history of edits: what Undo and Redo would do, and the list of steps when
// the host keeps one. A host that keeps no history list answers none and ignores jumps.
// Its changes are announced by the host's historyChanged. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cadrillo {

class RollHistory {
  public:
    struct HistoryName {
        std::string name;
        bool undone = false;
        friend bool operator==(const HistoryName&, const HistoryName&) = default;
    };

    virtual ~RollHistory() = default;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual std::optional<std::string> undoName() const = 0;
    virtual std::optional<std::string> redoName() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // None when the host keeps no history list.
    virtual const std::optional<std::vector<HistoryName>>& historyNames() const = 0;
    // Exactly the first `position` steps applied (0: all undone).
    virtual void goToHistoryEntry(std::int64_t position) = 0;
};

}  // namespace cadrillo
