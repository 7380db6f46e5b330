#pragma once

// The history of a multitrack clip's roll host: Undo and Redo are the whole session's,
// each run after the host's earlier writes; the session keeps no list of steps.

#include "app/roll/RollHistory.h"

namespace cadrillo {

class DAWRollHost;

class DAWRollHistory final : public RollHistory {
  public:
    explicit DAWRollHistory(DAWRollHost& host) : host_(host) {}

    // Not while one of the host's writes is running.
    bool canUndo() const override;
    bool canRedo() const override;
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;
    const std::optional<std::vector<HistoryName>>& historyNames() const override {
        return noHistory_;
    }
    void goToHistoryEntry(std::int64_t) override {}

  private:
    DAWRollHost& host_;
    const std::optional<std::vector<HistoryName>> noHistory_;
};

}  // namespace cadrillo
